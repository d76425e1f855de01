// A typed counting loop: the same steps as loop_sum.qvb.
#include <cstdio>

int main() {
    volatile long limit = 3000000;
    long total = 0;
    for (long i = 1; i <= limit; ++i) {
        total = total + i % 7;
        if (total > 1000000) total = total - 1000000;
    }
    std::printf("%ld\n", total);
}
