// The step of a profile apply that failed. One library call reads the profile's source and the
// target image and writes the target's profile, and answers a failed open alike for a read and for
// a write, so its code alone does not say which.
#pragma once

enum class ApplyStep { None, SourceRead, TargetRead, TargetWrite };
