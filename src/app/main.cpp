#include "app/MarovelleApp.h"

int main(int argc, char* argv[]) {
    return marovelle::MarovelleApp::run(argc, argv);
}
