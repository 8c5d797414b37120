// The Cochran table (5 % level) and the formula it is made from, for counts beyond it.

#include "card/cochran_table.h"

#include <cmath>

namespace cochran {

namespace {

constexpr int kRows = TableMaxSubGroups - TableMinSubGroups + 1;
constexpr int kColumns = TableMaxMeasures - TableMinMeasures + 1;

// Rows p = 2 … 40, columns n = 2 … 6. The cell p = 2, n = 2 is 1.000 by convention (the
// formula gives 0.9985); the others are the formula rounded to three decimals.
constexpr double kTable[kRows][kColumns] = {
    {1.000, 0.975, 0.939, 0.906, 0.877}, // p = 2
    {0.967, 0.871, 0.798, 0.746, 0.707}, // p = 3
    {0.906, 0.768, 0.684, 0.629, 0.589}, // p = 4
    {0.841, 0.684, 0.598, 0.544, 0.506}, // p = 5
    {0.781, 0.616, 0.532, 0.480, 0.445}, // p = 6
    {0.727, 0.561, 0.480, 0.431, 0.397}, // p = 7
    {0.680, 0.516, 0.438, 0.391, 0.359}, // p = 8
    {0.638, 0.477, 0.403, 0.358, 0.328}, // p = 9
    {0.602, 0.445, 0.373, 0.331, 0.303}, // p = 10
    {0.570, 0.417, 0.348, 0.308, 0.281}, // p = 11
    {0.541, 0.392, 0.326, 0.288, 0.262}, // p = 12
    {0.515, 0.371, 0.307, 0.271, 0.246}, // p = 13
    {0.492, 0.352, 0.291, 0.255, 0.232}, // p = 14
    {0.471, 0.335, 0.276, 0.242, 0.220}, // p = 15
    {0.452, 0.319, 0.262, 0.230, 0.208}, // p = 16
    {0.434, 0.305, 0.250, 0.219, 0.198}, // p = 17
    {0.418, 0.293, 0.240, 0.209, 0.189}, // p = 18
    {0.403, 0.281, 0.230, 0.200, 0.181}, // p = 19
    {0.389, 0.270, 0.221, 0.192, 0.174}, // p = 20
    {0.377, 0.261, 0.212, 0.185, 0.167}, // p = 21
    {0.365, 0.252, 0.204, 0.178, 0.160}, // p = 22
    {0.354, 0.243, 0.197, 0.171, 0.155}, // p = 23
    {0.343, 0.235, 0.191, 0.166, 0.149}, // p = 24
    {0.334, 0.228, 0.185, 0.160, 0.144}, // p = 25
    {0.325, 0.221, 0.179, 0.155, 0.139}, // p = 26
    {0.316, 0.215, 0.174, 0.150, 0.135}, // p = 27
    {0.308, 0.209, 0.168, 0.146, 0.131}, // p = 28
    {0.300, 0.203, 0.164, 0.142, 0.127}, // p = 29
    {0.293, 0.198, 0.159, 0.138, 0.124}, // p = 30
    {0.286, 0.193, 0.155, 0.134, 0.120}, // p = 31
    {0.279, 0.188, 0.151, 0.130, 0.117}, // p = 32
    {0.273, 0.184, 0.147, 0.127, 0.114}, // p = 33
    {0.267, 0.179, 0.144, 0.124, 0.111}, // p = 34
    {0.262, 0.175, 0.140, 0.121, 0.108}, // p = 35
    {0.256, 0.171, 0.137, 0.118, 0.106}, // p = 36
    {0.251, 0.168, 0.134, 0.116, 0.103}, // p = 37
    {0.246, 0.164, 0.131, 0.113, 0.101}, // p = 38
    {0.241, 0.161, 0.128, 0.111, 0.099}, // p = 39
    {0.237, 0.158, 0.126, 0.108, 0.097}, // p = 40
};

constexpr double kAlpha = 0.05;

// Continued fraction of the incomplete beta function (modified Lentz).
double betaContinuedFraction(double a, double b, double x)
{
    constexpr int maxIterations = 10000;
    constexpr double eps = 1e-16;
    constexpr double tiny = 1e-300;
    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 - qab * x / qap;
    if (std::fabs(d) < tiny)
        d = tiny;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= maxIterations; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < tiny)
            d = tiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < tiny)
            d = tiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < eps)
            break;
    }
    return h;
}

// Regularized incomplete beta function I_x(a, b), a, b > 0.
double incompleteBeta(double a, double b, double x)
{
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1.0) / (a + b + 2.0))
        return front * betaContinuedFraction(a, b, x) / a;
    return 1.0 - front * betaContinuedFraction(b, a, 1.0 - x) / b;
}

} // namespace

double TableValue(int p, int n)
{
    if (p < TableMinSubGroups || p > TableMaxSubGroups || n < TableMinMeasures ||
        n > TableMaxMeasures)
        return -1.0;
    return kTable[p - TableMinSubGroups][n - TableMinMeasures];
}

double FormulaValue(int p, int n)
{
    if (p < 2 || n < 2)
        return 1.0;
    // C = 1 / (1 + (p − 1)/F) is a monotone map of F; with F(n − 1, (p − 1)(n − 1)) it makes C
    // a beta variable with (n − 1)/2 and (p − 1)(n − 1)/2, so the critical C is the point whose
    // upper beta tail is α/p. Found by bisection.
    const double a = (n - 1) / 2.0;
    const double b = static_cast<double>(p - 1) * (n - 1) / 2.0;
    const double tail = kAlpha / p;
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
        const double mid = (lo + hi) / 2.0;
        // Upper tail 1 − I_mid(a, b), taken as I_{1−mid}(b, a) to keep its precision.
        if (incompleteBeta(b, a, 1.0 - mid) > tail)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2.0;
}

double CriticalValue(int p, int n)
{
    if (p < TableMinSubGroups || n < TableMinMeasures)
        return 1.0;
    const double stored = TableValue(p, n);
    if (stored >= 0.0)
        return stored;
    // Not rounded: three decimals would cost whole per cents of a value near 0.01.
    return FormulaValue(p, n);
}

} // namespace cochran
