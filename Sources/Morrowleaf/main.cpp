/*
 * Program entry point, which passes its arguments and exit status through `MorrowleafApp::main`.
 */
#include "MorrowleafApp.h"

int main(int argc, char** argv) {
    return MorrowleafApp::main(argc, argv);
}
