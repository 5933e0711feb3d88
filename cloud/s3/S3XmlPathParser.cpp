/*
 * Turns chunks of XML into callback calls that carry the slash-joined path of the open elements.
 * Feed creates the libxml2 context on first use, and the parser then calls the static handlers,
 * which extend the path at a start tag, pass text on, and report and shorten the path at an end
 * tag. One status links them all: once it leaves OK, the path and the callback are left alone.
 * Finish comes after the last chunk.
 */
#include "cloud/s3/S3XmlPathParser.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>

namespace cloud::s3 {
namespace {

// Only the five predefined entities exist: no document-declared or external entity is ever expanded.
xmlEntityPtr PredefinedEntity(void*, const xmlChar* name) {
    return xmlGetPredefinedEntity(name);
}

// libxml2 reports some failures (input conversion) only through its generic handler, which would print the
// reply to stderr; the parse fails through the SAX handlers either way.
void Silent(void*, const char*, ...) {}

}  // namespace

S3XmlPathParser::S3XmlPathParser(ElementCallback callback) : callback_(std::move(callback)) {}

S3XmlPathParser::~S3XmlPathParser() {
    // The context does not own its document, so myDoc is freed on its own, and first, while the
    // context can still be read.
    if (context_) {
        xmlFreeDoc(context_->myDoc);
        xmlFreeParserCtxt(context_);
    }
}

void S3XmlPathParser::OnStartElement(void* self, const unsigned char* name, const unsigned char**) {
    auto& parser = *static_cast<S3XmlPathParser*>(self);
    if (parser.status_ != S3Status::OK) return;
    const std::string_view element(reinterpret_cast<const char*>(name));
    // The separator counts too: "Error" plus "Code" gives 5 + 1 + 4 = 10. A path of exactly 511
    // characters still passes.
    const size_t length = parser.path_.size() + (parser.path_.empty() ? 0 : 1) + element.size();
    if (length > kMaxElementPathCharacters) {
        parser.Fail();
        return;
    }
    if (!parser.path_.empty()) parser.path_ += '/';
    parser.path_ += element;
}

void S3XmlPathParser::OnEndElement(void* self, const unsigned char*) {
    auto& parser = *static_cast<S3XmlPathParser*>(self);
    if (parser.status_ != S3Status::OK) return;
    // The callback runs before the cut, so it sees the path of the element that closes:
    // "Error/Code" is reported, then shortened to "Error". The outermost element has no slash and
    // leaves an empty path.
    parser.status_ = parser.callback_(parser.path_, nullptr, 0);
    const size_t slash = parser.path_.rfind('/');
    parser.path_.resize(slash == std::string::npos ? 0 : slash);
}

void S3XmlPathParser::OnCharacters(void* self, const unsigned char* text, int length) {
    auto& parser = *static_cast<S3XmlPathParser*>(self);
    if (parser.status_ != S3Status::OK || length <= 0) return;
    parser.status_ =
        parser.callback_(parser.path_, reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

void S3XmlPathParser::OnError(void* self, const char*, ...) {
    static_cast<S3XmlPathParser*>(self)->Fail();
}

S3Status S3XmlPathParser::Feed(const char* bytes, size_t count) {
    if (status_ != S3Status::OK) return status_;
    xmlSetGenericErrorFunc(nullptr, Silent);  // per thread
    if (!context_) {
        static xmlSAXHandler handler = [] {
            // The zeroed struct keeps libxml2 on its SAX1 interface, the one that calls
            // startElement and endElement. The handler set is shared by all parsers, since each
            // passes itself as user data.
            xmlSAXHandler h{};
            h.getEntity = PredefinedEntity;
            h.startElement = OnStartElement;
            h.endElement = OnEndElement;
            h.characters = OnCharacters;
            h.cdataBlock = OnCharacters;
            h.error = OnError;
            h.fatalError = OnError;
            return h;
        }();
        context_ = xmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr);
        if (!context_) return status_ = S3Status::InternalError;
        xmlCtxtUseOptions(context_, XML_PARSE_NONET);
    }
    while (count > 0 && status_ == S3Status::OK) {
        // xmlParseChunk takes an int length, so a larger count goes in pieces. The loop ends early
        // once a handler has set a failure.
        const int piece = static_cast<int>(count > INT_MAX ? INT_MAX : count);
        const int result = xmlParseChunk(context_, bytes, piece, 0);
        // Fail replaces only OK, so a status the callback returned during this chunk survives.
        if (result != 0) Fail();
        bytes += piece;
        count -= static_cast<size_t>(piece);
    }
    return status_;
}

S3Status S3XmlPathParser::Finish() {
    if (status_ != S3Status::OK) return status_;
    if (!context_) return status_ = S3Status::XmlParseFailure;  // an empty reply is no document
    xmlSetGenericErrorFunc(nullptr, Silent);
    if (xmlParseChunk(context_, nullptr, 0, 1) != 0) Fail();
    return status_;
}

}  // namespace cloud::s3
