// Recursive function calls: the same steps as calls.qvb.
#include <cstdio>

static long Fib(long n) { return n < 2 ? n : Fib(n - 1) + Fib(n - 2); }

int main() {
    volatile long n = 24;
    std::printf("%ld\n", Fib(n));
}
