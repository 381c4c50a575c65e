// Subcommands of "assetbench card": each cli_card*.cpp file registers its
// rows with AB_REGISTER_CARD_SUBCOMMAND, so a subcommand is added without
// touching the dispatcher.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace ab {

struct CardSubcommand {
    const char* name;  // word after "card"
    int (*run)(const std::vector<std::string>& args);  // gets the words after the name
};

bool register_card_subcommand(const CardSubcommand& sub);
const std::vector<CardSubcommand>& card_subcommands();

// The serial-line form of a subcommand when `args` hold "--serial"
// (cli_card_serial.cpp); nullptr when they do not.
const CardSubcommand* card_serial_subcommand(const std::string& name, const std::vector<std::string>& args);

// Prints the FAT volume lines of "card info" (cli_card_fat.cpp).
int card_volume_info_lines(const std::string& image);

}  // namespace ab

#define AB_REGISTER_CARD_SUBCOMMAND(name, fn) \
    static const bool AB_CONCAT(ab_card_registered_, __LINE__) = ::ab::register_card_subcommand({name, fn})
