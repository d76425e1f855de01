// A switch over a counter: the same branches as dispatch.qvb.
#include <cstdio>

int main() {
    volatile long limit = 1000000;
    long a = 0, b = 0, c = 0, d = 0;
    for (long i = 1; i <= limit; ++i) {
        long k = i % 8;
        if (k == 0) ++a;
        else if (k == 1 || k == 2) ++b;
        else if (k >= 3 && k <= 5) ++c;
        else if (k > 6) ++d;
        else --a;
    }
    std::printf("%ld %ld %ld %ld\n", a, b, c, d);
}
