/*
 * Turns a bottom-up picture of 8-bit pixels into column words, as binary data or as C source text.
 * write_image_file() has the job checked before it opens the target, lets run() build the whole
 * output in memory, fills the byte count into the binary header and only then writes and commits
 * the file. run() repeats the check and also compares the pixel buffer with the size the job was
 * made for, so it does not depend on its caller having done so.
 */
#include "image/frame_export.h"

#include <cstdio>

#include "export/out_file.h"
#include "export/outcome.h"
#include "fileio/replacing_file.h"
#include "pathinfo/path_info.h"

namespace yx {

namespace {

// Texts of refused jobs.
constexpr const char* kBadFrameCounts = "프레임의 크기와 개수는 1 이상이어야 합니다";
constexpr const char* kBadTotal = "전체 프레임 수는 1 이상, X 프레임 수 x Y 프레임 수 이하여야 합니다";
constexpr const char* kOutsidePicture = "프레임 설정이 그림의 범위를 벗어납니다";

// The text form writes CR LF for every line feed.
void put_text(std::string& out, const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') out += '\r';
        out += *p;
    }
}

// Writes ten characters per word, highest digit first: 0x1A comes out as 0x0000001A. The buffer
// has no terminating zero, so it is appended by its length.
void put_hex_word(std::string& out, std::uint32_t w) {
    static const char digits[] = "0123456789ABCDEF";
    char buf[10] = {'0', 'x'};
    for (int i = 0; i < 8; ++i) buf[2 + i] = digits[(w >> (28 - 4 * i)) & 0xF];
    out.append(buf, sizeof buf);
}

// Reports progress in about a hundred steps: the workbench's dialog runs
// the event loop on every position, which must not happen per word.
class ProgressPacer {
public:
    ProgressPacer(Progress* sink, std::int64_t maximum) : sink_(sink) {
        progress_range(sink_, 0, maximum);
        progress_pos(sink_, 0);
        // Integer division gives 0 for a maximum below 100, so the step is held at 1 or more; a
        // maximum of 1000 gives steps of 10.
        step_ = maximum / 100 > 0 ? maximum / 100 : 1;
        next_ = step_;
    }
    void at(std::int64_t position) {
        if (!sink_ || position < next_) return;
        sink_->set_pos(position);
        // Counted from the position just reported, so a jump across several steps makes one call
        // and not a burst of them.
        next_ = position + step_;
    }

    // Ignores the threshold, because at() may have last reported up to a step before the end.
    void finish(std::int64_t position) { progress_pos(sink_, position); }

private:
    Progress* sink_;
    std::int64_t step_ = 1;
    std::int64_t next_ = 0;
};

}  // namespace

// Counts and offsets keep their defaults, one frame at (0, 0). The sizes are narrowed to 16 bits,
// so they must not exceed 32767; the BMP and PCX readers refuse larger pictures.
FrameSettings FrameSettings::whole(int width, int height) {
    FrameSettings f;
    f.frame_width = static_cast<std::int16_t>(width);
    f.frame_height = static_cast<std::int16_t>(height);
    return f;
}

FrameExport::FrameExport(std::string target, OutputForm form, int width, int height,
                         const FrameSettings& frames)
    : target_(std::move(target)), form_(form), width_(width), height_(height), frames_(frames) {}

std::string FrameExport::array_name(const std::string& target) { return array_name_of(target); }

std::string FrameExport::check() const {
    const FrameSettings& f = frames_;
    if (f.frame_width < 1 || f.frame_height < 1 || f.x_frames < 1 || f.y_frames < 1)
        return kBadFrameCounts;
    long grid = static_cast<long>(f.x_frames) * f.y_frames;
    if (f.total < 1 || f.total > grid) return kBadTotal;
    // Only the frames actually written must lie inside: the first `total`
    // of the grid, taken row by row.
    long rows_used = (f.total + f.x_frames - 1) / f.x_frames;
    // With 4 frames across, a total of 5 uses 2 rows and all 4 columns, while a total of 3 uses 1
    // row and 3 columns. Unused grid cells may therefore lie outside the picture.
    long cols_used = rows_used > 1 ? f.x_frames : f.total;
    if (f.x_offset < 0 || f.y_offset < 0 ||
        f.x_offset + cols_used * f.frame_width > width_ ||
        f.y_offset + rows_used * f.frame_height > height_)
        return kOutsidePicture;
    return {};
}

// A single frame of 16 by 10 pixels is declared as [16][3] and opens two braces; several frames
// add a leading dimension and a third brace. run() closes the braces opened here.
void FrameExport::write_text_head(std::string& out) const {
    char line[256];
    const FrameSettings& f = frames_;
    int words = (f.frame_height + 3) / 4;
    std::snprintf(line, sizeof line, "/*frame = %d, width=%d, height=%d*/\n", f.total,
                  f.frame_width, f.frame_height);
    put_text(out, line);
    std::string head = "const unsigned int " + array_name(target_);
    if (f.total <= 1)
        std::snprintf(line, sizeof line, "[%d][%d] = {\n{", f.frame_width, words);
    else
        std::snprintf(line, sizeof line, "[%d][%d][%d] = {\n{{", f.total, f.frame_width, words);
    put_text(out, (head + line).c_str());
}

std::size_t FrameExport::run(std::string& out, const PixelRows& px, Progress* progress) const {
    // Both refusals come before `out` is touched, so a result of 0 leaves the caller's buffer as
    // it was.
    if (!check().empty()) return 0;
    if (px.width != width_ || px.height != height_ || px.stride < px.width ||
        static_cast<std::size_t>(px.stride) * static_cast<std::size_t>(px.height) > px.size)
        return 0;
    const FrameSettings& f = frames_;
    const bool text = form_ == OutputForm::Text;
    const bool single = f.total <= 1;
    const int words_per_column = (f.frame_height + 3) / 4;
    // Binary words go straight into their place in the output.
    char* cursor = nullptr;
    if (text) {
        write_text_head(out);
    } else {
        std::size_t start = out.size();
        // The full size is set once, since `cursor` would dangle if the string grew again; the
        // binary branch must not append to `out` after this.
        out.resize(start + static_cast<std::size_t>(f.total) * f.frame_width * words_per_column * 4);
        cursor = out.data() + start;
    }

    // The range is half the pixel count because the positions reported below are half the byte
    // count.
    ProgressPacer pacer(progress, static_cast<std::int64_t>(f.total) * f.frame_width * f.frame_height / 2);
    std::size_t bytes = 0;
    int written = 0;
    // `written` ends both loops, so a partly used last grid row stops right after frame number
    // `total`.
    for (int gy = 0; gy < f.y_frames && written < f.total; ++gy) {
        for (int gx = 0; gx < f.x_frames && written < f.total; ++gx, ++written) {
            const int left = f.x_offset + gx * f.frame_width;
            const int top = f.y_offset + gy * f.frame_height;
            const int bottom = top + f.frame_height - 1;
            for (int c = 0; c < f.frame_width; ++c) {
                // Row Y of the picture lies at (height - 1 - Y) * stride, so
                // walking up from the frame's bottom row walks forward in
                // the buffer.
                const std::uint8_t* p = px.data +
                    static_cast<std::size_t>(height_ - 1 - bottom) * px.stride + left + c;
                int rows_left = f.frame_height;
                for (int k = 0; k < words_per_column; ++k) {
                    std::uint32_t word = 0;
                    // A height of 10 makes words of 4, 4 and 2 rows; the two upper bytes of the
                    // last word stay 0. Pixels 1, 2, 3, 4 from the bottom up give 0x04030201.
                    int take = rows_left < 4 ? rows_left : 4;
                    for (int i = 0; i < take; ++i, p += px.stride)
                        word |= static_cast<std::uint32_t>(*p) << (8 * i);
                    rows_left -= take;
                    bytes += 4;
                    if (!text) {
                        // Stored byte by byte, so the words are little-endian whatever the byte
                        // order of the machine running the export.
                        cursor[0] = static_cast<char>(word);
                        cursor[1] = static_cast<char>(word >> 8);
                        cursor[2] = static_cast<char>(word >> 16);
                        cursor[3] = static_cast<char>(word >> 24);
                        cursor += 4;
                    } else {
                        put_hex_word(out, word);
                        // A column's last word gets no comma. Lines break after every tenth word,
                        // indented to the depth of the open braces.
                        if (k + 1 < words_per_column) {
                            if ((k + 1) % 10 == 0) put_text(out, single ? ",\n " : ",\n  ");
                            else out += ',';
                        }
                    }
                    pacer.at(static_cast<std::int64_t>(bytes / 2));
                }
                if (text) {
                    out += '}';
                    if (c + 1 < f.frame_width) put_text(out, single ? ",\n{" : ",\n {");
                }
            }
            // Closes the frame; if another follows, its brace and that of its first column are
            // opened together.
            if (text && !single) {
                out += '}';
                if (written + 1 < f.total) put_text(out, ",\n{{");
            }
        }
    }
    if (text) out += "};";
    pacer.finish(static_cast<std::int64_t>(bytes / 2));
    return bytes;
}

ExportResult write_image_file(const std::string& target, OutputForm form, const PixelRows& pixels,
                              const FrameSettings& frames, Progress* progress) {
    ExportResult result;
    FrameExport job(target, form, pixels.width, pixels.height, frames);
    result.error = job.check();
    if (!result.error.empty()) return result;
    ReplacingFile file;
    std::FILE* f = file.open(target);
    if (!f) {
        result.error = msg_cannot_create(target);
        return result;
    }
    std::string out;
    // The length is given explicitly because the zero bytes would end a plain C string. The last
    // four bytes keep the place of the byte count, known only after run().
    if (form == OutputForm::Binary) out.assign("yxg \0\0\0\0", 8);
    result.bytes = job.run(out, pixels, progress);
    if (form == OutputForm::Binary) {
        std::uint32_t n = static_cast<std::uint32_t>(result.bytes);
        // run() appends behind the 8 header bytes, so offsets 4 to 7 still hold the placeholder.
        // The count goes in lowest byte first: 768 is stored as 00 03 00 00.
        for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>(n >> (8 * i));
    }
    // The file is committed only after a complete write; a short write abandons it.
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (ok)
        ok = file.commit();
    else
        file.abandon();
    if (!ok) result.error = msg_cannot_create(target);
    result.ok = ok && (result.bytes > 0);
    return result;
}

}  // namespace yx
