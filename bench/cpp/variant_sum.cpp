// The counting loop of variant_sum.qvb in plain integers.
#include <cstdio>

int main() {
    volatile long limit = 1000000;
    long total = 0;
    for (long i = 1; i <= limit; ++i) {
        total = total + i % 7;
        if (total > 100000) total = total - 100000;
    }
    std::printf("%ld\n", total);
}
