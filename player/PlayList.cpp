/*
 * Keeps the play list ordered by creation time, read through an injected CreationTimeSource, and
 * keeps the current index on the same recording as entries are inserted. Add rejects, in this
 * order, a path that is not a recording, a full list and a path already listed.
 */
#include "player/PlayList.h"

#include <algorithm>

#include "platform/FileSystem.h"

namespace ardeno {

bool SystemCreationTimes::CreationTime(const std::string& pathUtf8, int64_t& fileTime) {
    return FileCreationTime(pathUtf8, fileTime);
}

PlayList::PlayList(CreationTimeSource& times) : times_(times) {
    // Reserving the maximum up front means no insert reallocates.
    entries_.reserve(kMaxEntries);
}

AddOutcome PlayList::Add(const std::string& pathUtf8) {
    if (RecordingKindOfPath(pathUtf8) == rkNone) return AddOutcome::kNotARecording;
    if (Count() >= kMaxEntries) return AddOutcome::kFull;
    for (const PlayListEntry& entry : entries_) {
        if (entry.path == pathUtf8) return AddOutcome::kAlreadyListed;
    }
    PlayListEntry added;
    added.path = pathUtf8;
    if (!times_.CreationTime(pathUtf8, added.creationTime)) added.creationTime = 0;
    auto at = std::lower_bound(entries_.begin(), entries_.end(), added.creationTime,
                               [](const PlayListEntry& entry, int64_t time) { return entry.creationTime < time; });
    int position = static_cast<int>(at - entries_.begin());
    bool hadCurrent = !entries_.empty();
    entries_.insert(at, std::move(added));
    // With A, B, C and B current (1), an entry inserted at 1 pushes B to 2 and current_ follows;
    // in an empty list current_ stays 0, on the new entry.
    if (hadCurrent && position <= current_) ++current_;
    return AddOutcome::kAdded;
}

void PlayList::Clear() {
    entries_.clear();
    current_ = 0;
}

int PlayList::Wrap(int index) const {
    if (entries_.empty()) return -1;
    if (index >= Count()) return 0;
    if (index < 0) return Count() - 1;
    return index;
}

int PlayList::SetCurrent(int index) {
    int wrapped = Wrap(index);
    if (wrapped >= 0) current_ = wrapped;
    return wrapped;
}

std::string_view FileNameOfPath(std::string_view path) {
    size_t separator = path.find_last_of("\\/:");
    // A colon counts as a separator too, so "C:b.avi" and "C:\d\b.avi" both give "b.avi"; the view
    // points into `path`.
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

int HoveredEntry(int x, int y, int itemHeight, int topIndex, int listWidth, int listHeight, int count) {
    if (itemHeight <= 0 || x < 4 || x > listWidth - 16 || y < 4 || y > listHeight - 4) return -1;
    // An item height of 16, y of 40 and top index of 10 give entry 12, kept only if it is below
    // count.
    int entry = y / itemHeight + topIndex;
    return entry >= 0 && entry < count ? entry : -1;
}

}  // namespace ardeno
