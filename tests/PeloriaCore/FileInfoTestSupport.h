// Records made by hand for the registry tests, and a holder that releases a reference.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PLRFileInfo.h"

namespace fileinfotest {

struct Releaser {
    void operator()(PLRBaseObj* object) const {
        if (object != nullptr)
            object->Release();
    }
};
template <typename T> using Ref = std::unique_ptr<T, Releaser>;

template <size_t N> void SetText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// What a record needs besides its name; the defaults make a supported file without a shot.
struct Shot {
    long seqNo = 0;
    std::string capDate;
    long rating = 0;
    long ovRating = -1;
    long size = 0;
    std::string modDate;
    long supportCode = 1;

    Shot& Seq(long value) { return seqNo = value, *this; }
    Shot& Cap(const std::string& value) { return capDate = value, *this; }
    Shot& Rate(long value) { return rating = value, *this; }
    Shot& MakerRate(long value) { return ovRating = value, *this; }
    Shot& Size(long value) { return size = value, *this; }
    Shot& Mod(const std::string& value) { return modDate = value, *this; }
    Shot& Support(long value) { return supportCode = value, *this; }
};

// A record as the main controller's inspection leaves it; the file ID is the name unless given.
inline Ref<PLRFileInfo> Record(const std::string& name, const Shot& shot = {},
                               const std::string& folder = "/pics", const std::string& fileID = {}) {
    Ref<PLRFileInfo> info(new PLRFileInfo);
    info->m_fileID = fileID.empty() ? name : fileID;
    info->m_folder = folder;
    info->m_fileName = name;
    info->updateAttributes();
    info->m_objectInfo.SeqNo = shot.seqNo;
    info->m_objectInfo.size = shot.size;
    info->m_objectInfo.Rating = shot.rating;
    info->m_objectInfo.OVRating = shot.ovRating;
    SetText(info->m_objectInfo.CapDate, shot.capDate);
    SetText(info->m_objectInfo.ModDate, shot.modDate);
    info->m_supportCode = shot.supportCode;
    info->updateAttributes();
    return info;
}

// The file IDs of an array in its order.
inline std::vector<std::string> FileIDs(const PLRFileInfoArray& array) {
    std::vector<std::string> ids;
    for (int i = 0; i < array.count(); ++i)
        ids.push_back(array.getAt(i)->m_fileID);
    return ids;
}

} // namespace fileinfotest
