/*
 * Checks the version text: major.minor.patch after the name, with a hyphen and the suffix added
 * only when a suffix is given.
 */
#include "kestrel/system/KrVersion.hpp"

#include "kestrel/KrMake.hpp"

#include <gtest/gtest.h>

TEST(KrVersionTest, TextAddsTheSuffixOnlyWhenThereIsOne) {
    EXPECT_EQ(kestrel::make<kestrel::KrVersion>(3, 3, 5)->toString(), "Grovetide 3.3.5");
    EXPECT_EQ(kestrel::make<kestrel::KrVersion>(1, 0, 12, "rc2")->toString(), "Grovetide 1.0.12-rc2");
}
