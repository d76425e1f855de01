// Shell sort of 20,000 pseudo-random numbers: the same steps as sort.qvb.
#include <cstdio>
#include <vector>

int main() {
    volatile long count = 20000;
    long n = count;
    std::vector<long> a(n + 1);
    long seed = 12345;
    for (long i = 1; i <= n; ++i) {
        seed = (seed * 1103 + 12345) % 65536;
        a[i] = seed;
    }
    for (long gap = n / 2; gap > 0; gap /= 2) {
        for (long i = gap + 1; i <= n; ++i) {
            long x = a[i], j = i;
            while (j > gap && a[j - gap] > x) {
                a[j] = a[j - gap];
                j -= gap;
            }
            a[j] = x;
        }
    }
    long bad = 0;
    for (long i = 2; i <= n; ++i) bad += a[i - 1] > a[i];
    std::printf("%ld %ld %ld\n", a[1], a[n], bad);
}
