/*
 * Picks which archive member serves as a picture, and works out the size at which a picture fills
 * its box.
 */
#include "Picture.h"

#include "BoundedText.h"

#include <cstdint>
#include <cstring>

namespace orvdl {

namespace {

bool EndsWithNoCase(const std::string& name, const char* ending) {
    size_t length = std::strlen(ending);
    // The strict > keeps the subtraction from wrapping below zero, and a name that is nothing but
    // the ending does not match.
    return name.size() > length && EqualsNoCase(name.c_str() + name.size() - length, ending);
}

} // namespace

bool ChoosePictureMember(const std::vector<std::string>& names, PictureMember& chosen) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (EndsWithNoCase(names[i], ".bmp")) {
            chosen = {i, PictureFormat::Bitmap};
            return true;
        }
    }
    // Reached only when no name is a bitmap, so a late ".bmp" beats an earlier ".jpg".
    for (size_t i = 0; i < names.size(); ++i) {
        if (EndsWithNoCase(names[i], ".jpg") || EndsWithNoCase(names[i], ".jpeg")) {
            chosen = {i, PictureFormat::Jpeg};
            return true;
        }
    }
    return false;
}

PictureSize FitInside(int width, int height, int boxWidth, int boxHeight) {
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return {};
    // Scaled by the smaller of the two ratios, in 64-bit to stay exact.
    int64_t byWidth = static_cast<int64_t>(boxWidth) * height;
    int64_t byHeight = static_cast<int64_t>(boxHeight) * width;
    PictureSize size;
    // Compares boxWidth/width with boxHeight/height without dividing. For 200 x 100 in 64 x 64,
    // 6400 <= 12800, so the width is 64 and the height 6400 / 200 = 32.
    if (byWidth <= byHeight) {
        size.width = boxWidth;
        size.height = static_cast<int>(byWidth / width);
    } else {
        size.height = boxHeight;
        size.width = static_cast<int>(byHeight / height);
    }
    // The division can round down to 0: 1000 x 1 in 32 x 32 gives height 32 / 1000.
    if (size.width < 1)
        size.width = 1;
    if (size.height < 1)
        size.height = 1;
    return size;
}

} // namespace orvdl
