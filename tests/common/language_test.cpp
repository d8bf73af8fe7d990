/*
 * Registers texts under numbers and looks them up again; a number without a text gives an empty
 * string.
 */
#include <gtest/gtest.h>

#include "common/ucLanguage.h"

using namespace jov::common;

TEST(LoadLangString, FindsRegisteredTexts) {
    RegisterLangStrings({{64001, "Gerät nicht gefunden"}, {64002, "Port"}});
    RegisterLangString(64002, "Schnittstelle");  // the last registration wins
    EXPECT_EQ(LoadLangString(64001), "Gerät nicht gefunden");
    EXPECT_EQ(LoadLangString(64002), "Schnittstelle");
    EXPECT_EQ(LoadLangString(64999), "");
}
