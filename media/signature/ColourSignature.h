// The colour signature of a picture: the average luminance and the two chroma components of the picture
// reduced to 128 x 128, as the first coefficients of a 2-D Haar decomposition in a YIQ-like colour space.
// The thumbnail table keeps it beside each medium's thumbnails.
#pragma once

#include <cstdint>

class CImgBlock;
class CMediaObject;

// Side of the reduced picture and the number of values of one channel.
inline constexpr int kSignatureSide = 128;
inline constexpr int kSignatureValues = kSignatureSide * kSignatureSide;

// Stores (Y, I, Q) in the object. 0 for a null block, or when the reduced picture cannot be made or locked
// (the object is then unchanged); 1 otherwise. The result is the same at every CPU level. Defined beside the
// media object (media/items), so the signature's own code needs nothing of the media objects.
int ComputeImageSignature(CImgBlock* block, CMediaObject* object);
// The same into three doubles.
int ComputeImageSignature(CImgBlock* block, double (&signature)[3]);

// Converts three 128 x 128 channel arrays in place to Y (in r), I (in g) and Q (in b), decomposes each and
// scales its first element by 2^-15, so that r[0], g[0] and b[0] are the signature.
void SignatureFromRgb(double* r, double* g, double* b);
// Fills the channel arrays from three 128 x 128 planes (chroma centred on 128), decomposes and scales them
// as SignatureFromRgb: yOut[0], iOut[0] and qOut[0] are the signature.
void SignatureFromYuv(double* iOut, const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                      double* yOut, double* qOut);

// In-place 2-D Haar decomposition of 128 x 128 doubles (rows first, then columns).
void HaarDecompose128(double* values);
// The same computation, two columns per instruction; bit for bit the same result.
void HaarDecompose128Sse2(double* values);

// The plain and SSE2 forms that the two functions above choose between by the CPU level; exposed so that
// tests can compare them.
void SignatureFromRgbPlain(double* r, double* g, double* b);
void SignatureFromRgbSse2(double* r, double* g, double* b);
void SignatureFromYuvPlain(double* iOut, const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                           double* yOut, double* qOut);
void SignatureFromYuvSse2(double* iOut, const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                          double* yOut, double* qOut);
