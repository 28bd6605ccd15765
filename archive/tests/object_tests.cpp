#include "OrvZipFile.h"
#include "TestFiles.h"
#include <gtest/gtest.h>
TEST(Smoke, MissingFile) {
    TestDir dir;
    OrvZipFile zip((dir / "none.ozf").c_str(), OZF_MODE_READ);
    EXPECT_FALSE(zip.IsOpen());
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_OPEN_FILE);
}
