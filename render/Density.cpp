#include "render/Density.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>

std::uint64_t NewImageVersion()
{
    static std::uint64_t next = 0;  // the user-interface thread only
    return ++next;
}

// ---- bin codes

void TBinCodes::Code(const float* values, std::size_t count, std::uint64_t stamp)
{
    if (Matches(values, count, stamp)) return;
    Source = values;
    Stamp = stamp;
    Codes.resize(count);
    ++Computations;
    for (std::size_t i = 0; i < count; ++i) Codes[i] = CodeOf(values[i]);
}

std::shared_ptr<const TBinCodes> SharedBinCodes(std::uint64_t column, const float* values, std::size_t count,
                                                std::uint64_t stamp)
{
    static std::map<std::uint64_t, std::weak_ptr<TBinCodes>> shared;
    if (auto held = shared[column].lock(); held && held->Matches(values, count, stamp)) return held;
    // Codes no view holds any more are forgotten here.
    for (auto i = shared.begin(); i != shared.end();) i = i->second.expired() ? shared.erase(i) : std::next(i);
    auto codes = std::make_shared<TBinCodes>();
    codes->Code(values, count, stamp);
    shared[column] = codes;
    return codes;
}

// ---- the grid

void TDensityGrid::Reset(int width, int height, bool colorSums)
{
    W = std::max(width, 0);
    H = std::max(height, 0);
    ColorSums = colorSums;
    const std::size_t n = std::size_t(W) * std::size_t(H);
    Weights.assign(n, 0.0f);
    if (colorSums)
        Colors.assign(3 * n, 0.0f);
    else
        Colors.clear();
}

TOpenGLColor TDensityGrid::MeanColor(int x, int y, const TOpenGLColor& uniform) const
{
    const std::size_t i = std::size_t(y) * W + x;
    const float w = Weights[i];
    if (!ColorSums || !(w > 0.0f)) return uniform;
    return {Colors[3 * i] / w, Colors[3 * i + 1] / w, Colors[3 * i + 2] / w};
}

double TDensityGrid::ColumnSum(int x) const
{
    double sum = 0;
    if (x < 0 || x >= W) return 0;
    for (int y = 0; y < H; ++y) sum += Weights[std::size_t(y) * W + x];
    return sum;
}

double TDensityGrid::Total() const
{
    double sum = 0;
    for (float w : Weights) sum += w;
    return sum;
}

float TDensityGrid::MaxWeight() const
{
    float m = 0;
    for (float w : Weights) m = std::max(m, w);
    return m;
}

// ---- pairs of bins

void TBinPairCounts::Reset(int bins, bool colorSums)
{
    BinsValue = std::clamp(bins, 1, MaxBins);
    ColorSums = colorSums;
    const std::size_t n = std::size_t(BinsValue) * std::size_t(BinsValue);
    Weights.assign(n, 0.0f);
    if (colorSums)
        Colors.assign(6 * n, 0.0f);
    else
        Colors.clear();
}

void TBinPairCounts::AddRows(const std::uint16_t* left, const std::uint16_t* right, const std::uint32_t* rows,
                             std::size_t count)
{
    float* weights = Weights.data();
    int log2 = 0;
    while ((1 << (log2 + 1)) <= BinsValue) ++log2;
    const int shift = 16 - log2;
    if (rows) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t r = rows[i];
            weights[(std::size_t(left[r] >> shift) << log2) | std::size_t(right[r] >> shift)] += 1.0f;
        }
    } else {
        for (std::size_t i = 0; i < count; ++i)
            weights[(std::size_t(left[i] >> shift) << log2) | std::size_t(right[i] >> shift)] += 1.0f;
    }
}

std::size_t TBinPairCounts::NonEmpty() const
{
    std::size_t n = 0;
    for (float w : Weights) n += w != 0.0f;
    return n;
}

double TBinPairCounts::Total() const
{
    double sum = 0;
    for (float w : Weights) sum += w;
    return sum;
}

void TBinPairCounts::Coarsen()
{
    if (BinsValue < 2 || BinsValue % 2 != 0) return;
    const int half = BinsValue / 2;
    std::vector<float> weights(std::size_t(half) * half, 0.0f);
    std::vector<float> colors(ColorSums ? 6 * weights.size() : 0, 0.0f);
    for (int l = 0; l < BinsValue; ++l)
        for (int r = 0; r < BinsValue; ++r) {
            const std::size_t from = std::size_t(l) * BinsValue + r;
            const std::size_t to = std::size_t(l / 2) * half + std::size_t(r / 2);
            weights[to] += Weights[from];
            if (ColorSums)
                for (int k = 0; k < 6; ++k) colors[6 * to + k] += Colors[6 * from + k];
        }
    BinsValue = half;
    Weights = std::move(weights);
    Colors = std::move(colors);
}

namespace {
// Fixed point of the run marks: 24 fraction bits in 64-bit integers, so that the start and
// end marks of many lines cancel exactly and a pixel no line crosses stays exactly empty.
constexpr double MarkScale = 16777216.0;

// Per-column difference buffer of one panel, column after column (rows + 1 marks each, so
// that a run ending on the top row closes past it), with `channels` values per mark: the
// weight, then the weighted colour sums.
struct TRunMarks {
    std::vector<std::int64_t> Marks;
    std::vector<double> Reciprocal;  // 1 / n for runs of n rows
};
} // namespace

void RasterisePairs(const TBinPairCounts& pairs, TDensityGrid& grid, float leftX, float rightX)
{
    const int width = grid.Width(), height = grid.Height();
    const int first = std::max(0, FirstColumnBetween(leftX));
    const int last = std::min(width - 1, LastColumnBetween(rightX));
    const float span = rightX - leftX;
    if (first > last || height <= 0 || !(span > 0.0f)) return;
    const int bins = pairs.Bins();
    std::vector<float> centre(bins);
    for (int b = 0; b < bins; ++b) centre[b] = BinCentreRow(b, bins, height);
    const bool colours = pairs.HasColorSums() && grid.HasColorSums();
    const int channels = colours ? 4 : 1;
    const float top = float(height) - 0.001f;
    const float step = 1.0f / span;
    // A line adds its share to a run of rows in each column: only the run's start and end are
    // marked here, and one pass up every column turns the marks into the rows' weights. So a
    // sample costs two writes however steep its line is.
    thread_local TRunMarks scratch;
    const std::size_t columns = std::size_t(last - first + 1);
    const std::size_t stride = std::size_t(height + 1) * std::size_t(channels);
    scratch.Marks.assign(columns * stride, 0);
    if (int(scratch.Reciprocal.size()) < height + 1) {
        scratch.Reciprocal.resize(std::size_t(height) + 1);
        for (int k = 1; k <= height; ++k) scratch.Reciprocal[k] = 1.0 / double(k);
    }
    std::int64_t* marks = scratch.Marks.data();
    const double* reciprocal = scratch.Reciprocal.data();
    for (int l = 0; l < bins; ++l)
        for (int r = 0; r < bins; ++r) {
            const float w = pairs.Weight(l, r);
            if (w == 0.0f) continue;
            const double scaled = double(w) * MarkScale;
            const float ya = centre[l];
            const float slope = (centre[r] - ya) / span;
            const float* s = colours ? pairs.ColorSum(l, r) : nullptr;
            // The rows the line crosses within each column (from its left to its right
            // edge) share the pair's weight, so a steep line stays unbroken and the column
            // still receives the whole weight once.
            float y0 = std::clamp(ya + (float(first) - leftX) * slope, 0.0f, top);
            float t = (float(first) + 0.5f - leftX) * step;
            std::int64_t* column = marks;
            for (int c = first; c <= last; ++c, t += step, column += stride) {
                const float y1 = std::clamp(ya + (float(c + 1) - leftX) * slope, 0.0f, top);
                const int from = int(std::min(y0, y1)), to = int(std::max(y0, y1));
                y0 = y1;
                const double k = reciprocal[to - from + 1];
                if (!s) {
                    const std::int64_t share = std::int64_t(scaled * k);
                    column[from] += share;
                    column[to + 1] -= share;
                    continue;
                }
                // The colour interpolated along the line, as a line's vertex colours are.
                const double f = k * MarkScale;
                const std::int64_t share = std::int64_t(scaled * k);
                const std::int64_t red = std::int64_t((s[0] + (s[3] - s[0]) * t) * f);
                const std::int64_t green = std::int64_t((s[1] + (s[4] - s[1]) * t) * f);
                const std::int64_t blue = std::int64_t((s[2] + (s[5] - s[2]) * t) * f);
                std::int64_t* a = column + 4 * std::size_t(from);
                std::int64_t* b = column + 4 * std::size_t(to + 1);
                a[0] += share, a[1] += red, a[2] += green, a[3] += blue;
                b[0] -= share, b[1] -= red, b[2] -= green, b[3] -= blue;
            }
        }
    // Up every column: the running sum of the marks is the weight of each row.
    constexpr double unit = 1.0 / MarkScale;
    for (std::size_t x = 0; x < columns; ++x) {
        const std::int64_t* column = marks + x * stride;
        const int c = first + int(x);
        std::int64_t sum[4] = {0, 0, 0, 0};
        for (int y = 0; y < height; ++y) {
            const std::int64_t* m = column + std::size_t(y) * channels;
            bool any = false;
            for (int k = 0; k < channels; ++k) {
                sum[k] += m[k];
                any |= sum[k] != 0;
            }
            if (!any) continue;
            if (colours)
                grid.AddSums(c, y, float(double(sum[0]) * unit), float(double(sum[1]) * unit),
                             float(double(sum[2]) * unit), float(double(sum[3]) * unit));
            else
                grid.Add(c, y, float(double(sum[0]) * unit));
        }
    }
}

// ---- tone map

float TToneMap::Alpha(float w, float m) const
{
    if (!(w > 0.0f)) return 0.0f;
    const float ceiling = std::max(m, 1.0f);
    const float a = Floor + (1.0f - Floor) * std::log1p(std::min(w, ceiling)) / std::log1p(ceiling);
    return std::clamp(a, 0.0f, 1.0f) * Opacity;
}

namespace {
// log2 of x > 0 within about 0.005: the exponent plus a parabola through the mantissa.
float FastLog2(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const float exponent = float(int((bits >> 23) & 255) - 128);
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, sizeof m);
    return exponent + (-0.34484843f * m + 2.02466578f) * m - 0.67487759f;
}

std::uint8_t Byte(float v)
{
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return std::uint8_t(v * 255.0f + 0.5f);
}
} // namespace

void ToneMapRegion(const TDensityGrid& grid, int x0, int y0, int width, int height, float maxWeight,
                   const TOpenGLColor& uniform, const TToneMap& map, TRgbaImage& out)
{
    width = std::max(0, std::min(width, grid.Width() - x0));
    height = std::max(0, std::min(height, grid.Height() - y0));
    out.Reset(width, height);
    if (width == 0 || height == 0) return;
    // TToneMap::Alpha with a fast logarithm (a million pixels a paint).
    const float ceiling = std::max(maxWeight, 1.0f);
    const float scale = (1.0f - map.Floor) / FastLog2(1.0f + ceiling);
    auto alpha = [&](float w) {
        return std::clamp(map.Floor + scale * FastLog2(1.0f + std::min(w, ceiling)), 0.0f, 1.0f) * map.Opacity;
    };
    const std::uint8_t ur = Byte(uniform.C1), ug = Byte(uniform.C2), ub = Byte(uniform.C3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float w = grid.Weight(x0 + x, y0 + y);
            if (!(w > 0.0f)) continue;
            std::uint8_t* p = out.Pixel(x, y);
            if (grid.HasColorSums()) {
                const TOpenGLColor c = grid.MeanColor(x0 + x, y0 + y, uniform);
                p[0] = Byte(c.C1);
                p[1] = Byte(c.C2);
                p[2] = Byte(c.C3);
            } else {
                p[0] = ur;
                p[1] = ug;
                p[2] = ub;
            }
            p[3] = Byte(alpha(w));
        }
}

void ToneMap(const TDensityGrid& grid, const TOpenGLColor& uniform, const TToneMap& map, TRgbaImage& out)
{
    ToneMapRegion(grid, 0, 0, grid.Width(), grid.Height(), grid.MaxWeight(), uniform, map, out);
}

std::string GroupedNumber(long long value)
{
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -(value + 1) + 1ull : static_cast<unsigned long long>(value));
    std::string out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        if ((n - 1 - i) % 3 == 0 && i != n - 1) out += ',';
    }
    return negative ? "-" + out : out;
}
