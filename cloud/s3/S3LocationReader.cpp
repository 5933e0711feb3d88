/*
 * Gathers the text of the root LocationConstraint element piece by piece, dropping whatever
 * exceeds the collecting limit without failing the parse.
 */
#include "cloud/s3/S3LocationReader.h"

#include <algorithm>

namespace cloud::s3 {

S3LocationReader::S3LocationReader()
    : parser_([this](std::string_view path, const char* text, size_t length) {
          if (text && path == "LocationConstraint") {
              const size_t room = kMaxLocationCollectCharacters - collected_.size();
              collected_.append(text, std::min(length, room));
          }
          return S3Status::OK;
      }) {}

}  // namespace cloud::s3
