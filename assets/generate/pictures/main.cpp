// Draws the built-in pictures into the folder given as the first argument, and the window
// icon as a PNG file for the desktop at each size given after it (icon-SIZE.png).
#include <cstdlib>
#include <iostream>
#include <string>

#include "CanvasPattern.h"
#include "CardTemplates.h"
#include "DefaultAvatar.h"
#include "DesktopIcons.h"
#include "WindowIcon.h"

int main(int argc, char** argv) {
    using namespace pictures_gen;
    if (argc < 2) {
        std::cerr << "usage: make_pictures OUTDIR [ICON_SIZE...]\n";
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (int n = 1; n <= 4; ++n) {
        ok = writeFile(dir + "/template" + std::to_string(n) + ".gif", cardTemplateGif(n)) && ok;
    }
    ok = writeFile(dir + "/default_avatar.gif", defaultAvatarGif()) && ok;
    ok = writeCanvasPattern(dir + "/canvas.jpg") && ok;
    ok = writeFile(dir + "/window.ico", windowIconFile()) && ok;
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const Bytes png = size > 0 && size <= 1024 ? windowIconPng(size) : Bytes();
        ok = !png.empty() && writeFile(dir + "/icon-" + argv[i] + ".png", png) && ok;
    }
    if (!ok) {
        std::cerr << "make_pictures: cannot write into " << dir << "\n";
        return 1;
    }
    return 0;
}
