// String building: N appends of a number and a comma to one string (N from the command line).
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    long n = argc > 1 ? std::atol(argv[1]) : 25000;
    std::wstring s;
    for (long i = 1; i <= n; ++i) {
        s += std::to_wstring(i);
        s += L',';
    }
    std::printf("%zu\n", s.size());
}
