#include <cstdio>
#include <cstring>

#include "app/MarovelleApp.h"

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(marovelle::MarovelleApp::usage().toLocal8Bit().constData(), stdout);
            return 0;
        }
    }
    return marovelle::MarovelleApp::run(argc, argv);
}
