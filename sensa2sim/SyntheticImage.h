// A synthetic 12-bit intra-oral exposure (teeth, bone, soft tissue and quantum noise) and the
// corner zones of the sensor's active area.
#pragma once

#include <cstdint>
#include <vector>

namespace sensa2sim
{

// Immutable after construction; rows can be drawn from any thread.
//
// A sample is the noise-free signal of the anatomy (slow to draw: attenuation, exp, value noise)
// plus the exposure's quantum noise (cheap). Row gives both; a caller that reads many exposures
// of one sensor keeps SignalRow's rows and adds only AddNoise per exposure, with the same samples.
class SyntheticImage
{
public:
    // The same sizes and seeds always give the same samples: the anatomy follows u32AnatomySeed
    // (one per sensor), the noise follows u32NoiseSeed (one per exposure).
    SyntheticImage(int iWidth, int iHeight, std::uint32_t u32AnatomySeed, std::uint32_t u32NoiseSeed);

    // Writes the width samples of row iY, each 0..4095; the cut corners read 0.
    void Row(int iY, std::uint16_t* pRow) const;

    // Writes the noise-free signal of the width pixels of row iY; the cut corners read 0.
    void SignalRow(int iY, double* pSignal) const;

    // Writes row iY of the exposure with noise seed u32NoiseSeed from the row's noise-free signal:
    // the samples Row gives for that seed.
    static void AddNoise(const double* pSignal, int iY, int iWidth, int iHeight, std::uint32_t u32NoiseSeed,
                         std::uint16_t* pRow);

    // The chamfered corners of the sensor, where no pixel takes part in the image.
    static bool InCornerZone(int iX, int iY, int iWidth, int iHeight);
    // The columns [*piBegin, *piEnd) of row iY that lie outside the corner zones (a corner cuts
    // only the ends of a row).
    static void ActiveColumns(int iY, int iWidth, int iHeight, int* piBegin, int* piEnd);
    static void FillMask(std::uint16_t* pMask, int iWidth, int iHeight, std::uint16_t u16Inside);

    static std::uint32_t Hash(std::uint32_t u32A, std::uint32_t u32B, std::uint32_t u32C);

private:
    struct Tooth
    {
        double dCentre; // in widths, at mid-height
        double dTilt;   // change of the centre per height
        double dHalfWidth;
        double dTop;  // cusp tip, in heights
        double dCej;  // crown to root
        double dApex; // root tip
    };

    double Coarse(double dU, double dV, int iCells) const;

    int m_iWidth;
    int m_iHeight;
    std::uint32_t m_u32NoiseSeed;
    std::uint32_t m_u32AnatomySeed;
    std::vector<Tooth> m_vecTeeth;
    double m_dPhase[4];
    // Per column: the alveolar crest, and the sine and cosine tables of the trabecular pattern.
    std::vector<double> m_vecCrest;
    std::vector<double> m_vecSinU1, m_vecCosU1, m_vecSinU2, m_vecCosU2, m_vecSinU3;
};

} // namespace sensa2sim
