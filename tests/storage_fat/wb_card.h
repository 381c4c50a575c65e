// A formatted virtual card of the workbench tests, opened through the card
// engine and removed at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "card/card_image.h"
#include "card/card_volume.h"
#include "card_bytes.h"
#include "scratch_file.h"

namespace fattest {

struct FormattedImage {
    std::string image;
    yx::card::CardVolume vol;
    FormattedImage(int model, const std::string& name)
        : image(yxtest::scratch_file("yxwbcard", name + ".smc")) {
        EXPECT_EQ(yx::card::create_image(image, 0, model), yx::card::CreateResult::Ok);
        reopen();
        unsigned bad = 0;
        EXPECT_EQ(vol.format("", false, bad), SM_OK);
    }
    ~FormattedImage() {
        vol.close();
        std::remove(image.c_str());
    }
    void reopen() {
        std::string error;
        ASSERT_TRUE(vol.open(image, error)) << error;
    }
    udword used() {
        sVOL_INFO v{};
        EXPECT_EQ(vol.volume_info(v), SM_OK);
        return v.used_size;
    }
};

}  // namespace fattest
