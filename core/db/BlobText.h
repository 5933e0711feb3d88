// Text form of binary data for columns written into SQL as quoted literals: the text never holds a NUL
// byte or a single quote, so it survives %Q quoting and C text handling unchanged.
#pragma once

// Encodes n raw bytes into out, which must hold BlobTextCapacity(n) bytes. Returns the text length
// without its terminator (1 for an empty input, encoded as "x").
int EncodeBlobText(const unsigned char* in, int n, unsigned char* out);

// Decodes a terminated text made by EncodeBlobText into out (which may be in itself). Returns the number
// of bytes written, or -1 when the text is malformed.
int DecodeBlobText(const unsigned char* in, unsigned char* out);

// Bytes the encoder may need for n raw bytes, terminator included.
constexpr long long BlobTextCapacity(long long n) {
    return n * 257 / 254 + 3;
}
