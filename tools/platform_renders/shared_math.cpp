// sin, cos and pow for a build of the module that computes them alike on
// every platform: written with additions, subtractions, multiplications and
// divisions alone (each correctly rounded everywhere, none fused), and frexp,
// ldexp and floor, which are exact. The linker sends the module's calls of
// the standard library's functions here (--wrap). Renders of that build that
// still differ between platforms would differ for another reason than the
// platforms' own libraries. Accurate to a few units in the last place over
// the angles and scales the effect uses, which is all a comparison needs.
#include <cmath>
#include <limits>

namespace {

// pi/2 in three parts, each of the first two with 33 significant bits, so
// that k times either is exact for |k| < 2^20.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// sin(r) and cos(r) for |r| <= pi/4 (the coefficients of the usual minimax
// polynomials).
double SinOfReduced(double r) {
  const double z = r * r;
  const double p =
      -1.66666666666666324348e-01 +
      z * (8.33333333332248946124e-03 +
           z * (-1.98412698298579493134e-04 +
                z * (2.75573137070700676789e-06 +
                     z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10))));
  return r + r * z * p;
}

double CosOfReduced(double r) {
  const double z = r * r;
  const double p =
      4.16666666666666019037e-02 +
      z * (-1.38888888888741095749e-03 +
           z * (2.48015872894767294178e-05 +
                z * (-2.75573143513906633035e-07 +
                     z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))));
  return 1.0 - 0.5 * z + z * z * p;
}

// x = k pi/2 + r: r, and k's quadrant (0 to 3).
double Reduce(double x, int& quadrant) {
  const double k = std::floor(x * kTwoOverPi + 0.5);
  quadrant = static_cast<int>(k - 4.0 * std::floor(k / 4.0));
  return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

bool Reducible(double x) { return std::fabs(x) < 1e6; }

constexpr double kLn2High = 6.93147180369123816490e-01;  // 32 significant bits
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kLn2 = 6.93147180559945286227e-01;

double Log(double x) {
  int exponent;
  double m = std::frexp(x, &exponent);  // x = m 2^exponent, m in [0.5, 1)
  if (m < 0.70710678118654752440) {
    m = m * 2.0;
    exponent -= 1;
  }
  const double s = (m - 1.0) / (m + 1.0);  // |s| < 0.172
  const double z = s * s;
  double series = 0.0;
  for (int n = 23; n >= 3; n -= 2) series = (series + 1.0 / n) * z;
  const double e = static_cast<double>(exponent);
  return e * kLn2High + (e * kLn2Low + 2.0 * s * (1.0 + series));
}

double Exp(double t) {
  if (t > 709.8) return std::numeric_limits<double>::infinity();
  if (t < -745.2) return 0.0;
  const double k = std::floor(t / kLn2 + 0.5);
  const double r = (t - k * kLn2High) - k * kLn2Low;  // |r| <= about ln 2 / 2
  double sum = 1.0;
  for (int n = 17; n >= 1; --n) sum = 1.0 + sum * r / n;
  return std::ldexp(sum, static_cast<int>(k));
}

}  // namespace

extern "C" {

double __real_pow(double x, double y);  // the library's own

double __wrap_sin(double x) {
  if (!Reducible(x)) return x - x;  // infinities and NaN: NaN; the effect never goes so far
  int quadrant;
  const double r = Reduce(x, quadrant);
  switch (quadrant) {
    case 0:
      return SinOfReduced(r);
    case 1:
      return CosOfReduced(r);
    case 2:
      return -SinOfReduced(r);
    default:
      return -CosOfReduced(r);
  }
}

double __wrap_cos(double x) {
  if (!Reducible(x)) return x - x;
  int quadrant;
  const double r = Reduce(x, quadrant);
  switch (quadrant) {
    case 0:
      return CosOfReduced(r);
    case 1:
      return -SinOfReduced(r);
    case 2:
      return -CosOfReduced(r);
    default:
      return SinOfReduced(r);
  }
}

// GCC joins sin and cos of one angle into one call of sincos where the
// library has it.
void __wrap_sincos(double x, double* sine, double* cosine) {
  *sine = __wrap_sin(x);
  *cosine = __wrap_cos(x);
}

double __wrap_pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  if (x == 0.0) return y > 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
  if (x < 0.0 || std::isinf(x) || std::isinf(y)) return __real_pow(x, y);  // never in the effect
  return Exp(y * Log(x));
}

}  // extern "C"
