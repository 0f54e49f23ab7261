// Why a new list of shown files replaces the strip's list.
#pragma once

// A new filter, sort order or folder is a new view of the files: with nothing selected and the strip
// not scrolled by hand, the strip shows it from its first file. Any other list (files the folder
// observer found or lost, a conversion's output, a renamed file) keeps the place the user looks at.
enum class ThumbnailListReason {
    Update,
    Filter,
    Sort,
    Folder,
};

inline bool StartsAtFirstFile(ThumbnailListReason reason) {
    return reason != ThumbnailListReason::Update;
}
