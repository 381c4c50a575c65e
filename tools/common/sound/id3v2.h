// The ID3 version 2 tag at the start of most MP3 files (what lame writes
// whenever tags are given): its length, so the frame walk and the export
// start at the first audio frame, and its title and artist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yx::sound {

struct Id3v2Tags {
    size_t length = 0;  // bytes before the first audio frame; 0 without a tag
    std::string title;  // UTF-8, empty when the tag has none
    std::string artist;
};

// Reads the tags at the start of DATA: one or more ID3v2 tags (versions
// 2.2 to 2.4) and the zero padding some writers put after them. A tag that
// claims more bytes than DATA holds counts as no tag.
Id3v2Tags read_id3v2(const uint8_t* data, size_t n);

}  // namespace yx::sound
