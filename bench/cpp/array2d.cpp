// A 200 x 200 matrix filled and summed, ten passes: the same steps as array2d.qvb.
#include <cstdio>
#include <vector>

int main() {
    volatile int size = 200;
    int n = size;
    std::vector<double> m((n + 1) * (n + 1));
    double total = 0;
    for (int pass = 1; pass <= 10; ++pass) {
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) m[i * (n + 1) + j] = double(i * j + pass) / 7;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) total += m[i * (n + 1) + j];
    }
    std::printf("%.6f\n", total);
}
