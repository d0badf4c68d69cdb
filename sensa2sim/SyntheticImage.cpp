// A synthetic 12-bit intra-oral exposure and the corner zones of the sensor's active area.
#include "sensa2sim/SyntheticImage.h"

#include <algorithm>
#include <cmath>

namespace sensa2sim
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// Attenuation per width of the materials in the beam.
constexpr double kMuDentin = 5.5;
constexpr double kMuEnamel = 12.0;
constexpr double kMuPulp = 1.5;
constexpr double kMuBone = 1.1;

double SmoothStep(double dEdge0, double dEdge1, double dX)
{
    const double t = std::clamp((dX - dEdge0) / (dEdge1 - dEdge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double Unit(std::uint32_t u32Hash)
{
    return (u32Hash & 0xFFFFFF) / double(0x1000000);
}

// A tooth's half-width (in widths) at height dV; 0 outside the tooth.
double HalfWidth(double dTop, double dCej, double dApex, double dWidth, double dV)
{
    const double dCusp = 0.08;
    if (dV < dTop || dV >= dApex)
        return 0.0;
    if (dV < dTop + dCusp)
    {
        const double r = (dTop + dCusp - dV) / dCusp;
        return dWidth * std::sqrt(std::max(0.0, 1.0 - r * r));
    }
    if (dV < dCej)
        return dWidth * (1.0 - 0.15 * (dV - dTop - dCusp) / (dCej - dTop - dCusp));
    // The root narrows steadily and ends in a blunt apex.
    const double t = (dV - dCej) / (dApex - dCej);
    return 0.85 * dWidth * std::pow(1.0 - t * t, 0.5) * (1.0 - 0.45 * t);
}
} // namespace

std::uint32_t SyntheticImage::Hash(std::uint32_t u32A, std::uint32_t u32B, std::uint32_t u32C)
{
    std::uint32_t h = u32A * 0x8DA6B343u ^ u32B * 0xD8163841u ^ u32C * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

SyntheticImage::SyntheticImage(int iWidth, int iHeight, std::uint32_t u32AnatomySeed,
                               std::uint32_t u32NoiseSeed)
    : m_iWidth(iWidth), m_iHeight(iHeight), m_u32NoiseSeed(u32NoiseSeed), m_u32AnatomySeed(u32AnatomySeed)
{
    auto jitter = [&](std::uint32_t u32Index, double dRange)
    { return (Unit(Hash(u32AnatomySeed, u32Index, 0x51u)) - 0.5) * 2.0 * dRange; };

    const double dCentres[] = {0.20, 0.52, 0.83};
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        Tooth tooth;
        tooth.dCentre = dCentres[i] + jitter(10 + i, 0.02);
        tooth.dTilt = jitter(20 + i, 0.04);
        tooth.dHalfWidth = 0.12 + jitter(30 + i, 0.01);
        tooth.dTop = 0.08 + jitter(40 + i, 0.02);
        tooth.dCej = 0.36 + jitter(50 + i, 0.02);
        tooth.dApex = 0.86 + jitter(60 + i, 0.03);
        m_vecTeeth.push_back(tooth);
    }
    for (std::uint32_t i = 0; i < 4; ++i)
        m_dPhase[i] = Unit(Hash(u32AnatomySeed, 70 + i, 0x52u)) * 2.0 * kPi;

    m_vecCrest.resize(iWidth);
    m_vecSinU1.resize(iWidth);
    m_vecCosU1.resize(iWidth);
    m_vecSinU2.resize(iWidth);
    m_vecCosU2.resize(iWidth);
    m_vecSinU3.resize(iWidth);
    for (int x = 0; x < iWidth; ++x)
    {
        const double u = (x + 0.5) / iWidth;
        m_vecCrest[x] = 0.40 + 0.015 * std::sin(2.0 * kPi * 3.0 * u + m_dPhase[0]);
        m_vecSinU1[x] = std::sin(71.0 * u + m_dPhase[1]);
        m_vecCosU1[x] = std::cos(71.0 * u + m_dPhase[1]);
        m_vecSinU2[x] = std::sin(113.0 * u + m_dPhase[2]);
        m_vecCosU2[x] = std::cos(113.0 * u + m_dPhase[2]);
        m_vecSinU3[x] = std::sin(157.0 * u);
    }
}

// Smooth value noise, -1 to 1, on a grid of iCells cells across.
double SyntheticImage::Coarse(double dU, double dV, int iCells) const
{
    const double gx = dU * iCells, gy = dV * iCells;
    const int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
    const double fx = SmoothStep(0.0, 1.0, gx - ix), fy = SmoothStep(0.0, 1.0, gy - iy);
    auto at = [&](int x, int y)
    { return Unit(Hash(m_u32AnatomySeed + static_cast<std::uint32_t>(iCells), x * 131 + 7, y * 137 + 11)); };
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * fx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * fx;
    return (top + (bottom - top) * fy) * 2.0 - 1.0;
}

void SyntheticImage::SignalRow(int iY, double* pSignal) const
{
    const double v = (iY + 0.5) / m_iHeight;
    // Per row: where each tooth is, how wide, and its pulp canal.
    struct RowTooth
    {
        double dCentre, dHalf, dInner, dPulp, dCrown, dRoot;
    };
    RowTooth rowTeeth[3];
    for (std::size_t i = 0; i < m_vecTeeth.size(); ++i)
    {
        const Tooth& t = m_vecTeeth[i];
        RowTooth& r = rowTeeth[i];
        r.dCentre = t.dCentre + t.dTilt * (v - 0.5);
        r.dHalf = HalfWidth(t.dTop, t.dCej, t.dApex, t.dHalfWidth, v);
        // Dentin under a 0.02-wide enamel cap; enamel only on the crown.
        r.dInner = HalfWidth(t.dTop + 0.02, t.dCej, t.dApex, t.dHalfWidth - 0.02, v);
        r.dCrown = 1.0 - SmoothStep(t.dCej - 0.02, t.dCej + 0.01, v);
        // The pulp chamber under the crown narrows into the root canal; its horn is rounded.
        const double dChamber = 0.32 - 0.17 * SmoothStep(t.dCej - 0.05, t.dCej + 0.10, v);
        const double dHorn = std::sqrt(SmoothStep(t.dTop + 0.06, t.dTop + 0.11, v));
        r.dPulp = v < t.dApex - 0.02 ? dChamber * dHorn * r.dHalf : 0.0;
        r.dRoot = SmoothStep(t.dCej, t.dCej + 0.03, v);
    }
    const double dSinV1 = std::sin(53.0 * v), dCosV1 = std::cos(53.0 * v);
    const double dSinV2 = std::sin(97.0 * v + 1.3), dCosV2 = std::cos(97.0 * v + 1.3);
    const double dSinV3 = std::sin(149.0 * v + m_dPhase[3]);
    const double dSoft = 0.05 + 0.45 * SmoothStep(0.0, 0.45, v);

    int iBegin = 0, iEnd = 0;
    ActiveColumns(iY, m_iWidth, m_iHeight, &iBegin, &iEnd);
    std::fill(pSignal, pSignal + m_iWidth, 0.0);
    for (int x = iBegin; x < iEnd; ++x)
    {
        const double u = (x + 0.5) / m_iWidth;
        double dAttenuation = dSoft;

        // Trabecular bone below the alveolar crest: crossing ridges and slow density changes.
        const double dBone = SmoothStep(m_vecCrest[x], m_vecCrest[x] + 0.05, v);
        double dBoneAmount = 0.0;
        if (dBone > 0.0)
        {
            const double dRidge1 = m_vecSinU1[x] * dCosV1 + m_vecCosU1[x] * dSinV1;
            const double dRidge2 = m_vecSinU2[x] * dCosV2 - m_vecCosU2[x] * dSinV2;
            // Trabeculae: irregular spaces of a few tenths of a millimetre over slow density changes.
            const double dTexture = 0.15 * dRidge1 * dRidge2 + 0.1 * m_vecSinU3[x] * dSinV3 +
                                    0.3 * Coarse(u, v, 12) + 0.35 * Coarse(u, v, 45) +
                                    0.3 * Coarse(u, v, 110);
            dBoneAmount = dBone * (0.55 + 0.25 * dTexture);
        }

        for (const RowTooth& r : rowTeeth)
        {
            if (r.dHalf <= 0.0)
                continue;
            const double dOffset = std::abs(u - r.dCentre);
            const double d = dOffset / r.dHalf;
            if (d < 1.0)
            {
                const double dChord = 2.0 * r.dHalf * std::sqrt(1.0 - d * d);
                double dInnerChord = dChord;
                if (r.dInner > 0.0 && dOffset < r.dInner)
                    dInnerChord =
                        2.0 * r.dInner * std::sqrt(1.0 - (dOffset / r.dInner) * (dOffset / r.dInner));
                else if (r.dCrown > 0.0)
                    dInnerChord = 0.0;
                const double dEnamel = (dChord - dInnerChord) * r.dCrown;
                double dPulp = 0.0;
                if (r.dPulp > 0.0 && dOffset < r.dPulp)
                    dPulp = 2.0 * r.dPulp * std::sqrt(1.0 - (dOffset / r.dPulp) * (dOffset / r.dPulp));
                dAttenuation +=
                    kMuDentin * (dChord - dEnamel - dPulp) + kMuEnamel * dEnamel + kMuPulp * dPulp;
            }
            else if (r.dRoot > 0.0 && d < 1.16)
            {
                // The periodontal ligament's dark gap, then the bright lamina dura around the root.
                dBoneAmount += r.dRoot * dBone * (d < 1.08 ? -0.3 : 0.3);
            }
        }
        dAttenuation += kMuBone * std::max(0.0, dBoneAmount);

        // The beam is stronger on the anode side and towards the middle.
        const double du = u - 0.5, dv = v - 0.5;
        const double dField = (1.0 - 0.08 * u - 0.05 * v) * (1.0 - 0.12 * (du * du + dv * dv));
        pSignal[x] = 120.0 + 3900.0 * dField * std::exp(-dAttenuation);
    }
}

void SyntheticImage::Row(int iY, std::uint16_t* pRow) const
{
    std::vector<double> vecSignal(static_cast<std::size_t>(m_iWidth));
    SignalRow(iY, vecSignal.data());
    AddNoise(vecSignal.data(), iY, m_iWidth, m_iHeight, m_u32NoiseSeed, pRow);
}

void SyntheticImage::AddNoise(const double* pSignal, int iY, int iWidth, int iHeight,
                              std::uint32_t u32NoiseSeed, std::uint16_t* pRow)
{
    int iBegin = 0, iEnd = 0;
    ActiveColumns(iY, iWidth, iHeight, &iBegin, &iEnd);
    std::fill(pRow, pRow + iBegin, std::uint16_t(0));
    std::fill(pRow + iEnd, pRow + iWidth, std::uint16_t(0));
    // Hash(x, iY, u32NoiseSeed), with the row's part of its first step taken once.
    const std::uint32_t u32RowPart =
        static_cast<std::uint32_t>(iY) * 0xD8163841u ^ u32NoiseSeed * 0xCB1AB31Fu;
    for (int x = iBegin; x < iEnd; ++x)
    {
        const double dSignal = pSignal[x];
        std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ u32RowPart;
        h ^= h >> 16;
        h *= 0x7FEB352Du;
        h ^= h >> 15;
        h *= 0x846CA68Bu;
        h ^= h >> 16;
        // Quantum noise: about normal (sum of four uniform bytes), its spread growing with the signal.
        const double dNormal =
            ((h & 0xFF) + ((h >> 8) & 0xFF) + ((h >> 16) & 0xFF) + (h >> 24) - 510.0) / 147.8;
        const double dValue = std::clamp(dSignal + dNormal * (4.0 + 0.9 * std::sqrt(dSignal)), 0.0, 4095.0);
        // Rounds half away from zero like std::lround for every value from 0 up (the one value
        // just under 0.5 aside, which no signal comes near), without a library call per pixel.
        pRow[x] = static_cast<std::uint16_t>(dValue + 0.5);
    }
}

namespace
{
// Intra-oral sensors have chamfered corners; the chamfer's legs are an eighth of the short side.
int ChamferLeg(int iWidth, int iHeight)
{
    return std::max(1, std::min(iWidth, iHeight) / 8);
}
} // namespace

bool SyntheticImage::InCornerZone(int iX, int iY, int iWidth, int iHeight)
{
    const int iLeg = ChamferLeg(iWidth, iHeight);
    const int iRight = iWidth - 1 - iX, iBottom = iHeight - 1 - iY;
    return iX + iY < iLeg || iRight + iY < iLeg || iX + iBottom < iLeg || iRight + iBottom < iLeg;
}

void SyntheticImage::ActiveColumns(int iY, int iWidth, int iHeight, int* piBegin, int* piEnd)
{
    // The nearer of the top and bottom edges decides how far the chamfers reach into the row.
    const int iCut = std::max(0, ChamferLeg(iWidth, iHeight) - std::min(iY, iHeight - 1 - iY));
    *piBegin = std::min(iCut, iWidth);
    *piEnd = std::max(*piBegin, iWidth - iCut);
}

void SyntheticImage::FillMask(std::uint16_t* pMask, int iWidth, int iHeight, std::uint16_t u16Inside)
{
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
            pMask[static_cast<std::size_t>(y) * iWidth + x] =
                InCornerZone(x, y, iWidth, iHeight) ? 0 : u16Inside;
}

} // namespace sensa2sim
