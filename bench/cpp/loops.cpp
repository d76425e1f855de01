// Integer and floating-point arithmetic in nested loops: the same steps as loops.qvb.
#include <cstdio>

int main() {
    volatile long outer = 2000;
    double total = 0;
    for (long i = 1; i <= outer; ++i)
        for (long j = 1; j <= 500; ++j) total = total + double(i % 7 * j) / 3;
    std::printf("%.6f\n", total);
}
