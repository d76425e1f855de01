// Sieve of Eratosthenes, thirty passes: the same steps as sieve.qvb.
#include <cstdio>
#include <vector>

int main() {
    volatile long limit = 30000;
    std::vector<bool> flags(limit + 1);
    long count = 0;
    for (int pass = 1; pass <= 30; ++pass) {
        for (long i = 2; i <= limit; ++i) flags[i] = true;
        count = 0;
        for (long i = 2; i <= limit; ++i) {
            if (!flags[i]) continue;
            ++count;
            for (long k = i + i; k <= limit; k += i) flags[k] = false;
        }
    }
    std::printf("%ld\n", count);
}
