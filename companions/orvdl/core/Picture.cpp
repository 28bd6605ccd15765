#include "Picture.h"

#include "BoundedText.h"

#include <cstring>

namespace orvdl {

namespace {

bool EndsWithNoCase(const std::string& name, const char* ending) {
    size_t length = std::strlen(ending);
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
    for (size_t i = 0; i < names.size(); ++i) {
        if (EndsWithNoCase(names[i], ".jpg") || EndsWithNoCase(names[i], ".jpeg")) {
            chosen = {i, PictureFormat::Jpeg};
            return true;
        }
    }
    return false;
}

} // namespace orvdl
