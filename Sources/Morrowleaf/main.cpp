#include <cstdio>

int main() {
    std::puts("Quillory is built. Its window does not exist yet: this build holds the core libraries and their tests.");
    return 0;
}
