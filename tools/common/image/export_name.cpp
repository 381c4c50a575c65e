/*
 * Derives a picture's starting export name from its file name and cuts typed names to the length
 * limit, measuring lengths in console bytes.
 */
#include "image/export_name.h"

#include "text/console_text.h"

namespace yx {

std::string default_export_name(const std::string& file_name) {
    std::string name = file_name;
    // "background1.bmp" is 15 bytes long, so it becomes "backgrou.bmp" here and "backgrou" below.
    if (console_length(name) > 12) name = console_head(name, 8) + console_tail(name, 4);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string fit_export_name(const std::string& name, bool& cut) {
    cut = console_length(name) > kExportNameMax;
    return cut ? console_head(name, kExportNameMax) : name;
}

}  // namespace yx
