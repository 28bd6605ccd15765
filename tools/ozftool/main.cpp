// ozftool.exe: the console tool for making, listing, extracting and checking archives.
#include "OzfTool.h"

int main(int argc, char** argv) {
    return ozftool::RunTool(argc, argv);
}
