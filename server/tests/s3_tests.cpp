// The pure parts of the object store: its address in the settings, object addressing, Signature
// Version 4 against the published examples (the SigV4 test suite's and the S3 documentation's),
// presigning, and the XML the store answers with.
#include "S3.h"

#include <gtest/gtest.h>

using namespace exchange;

namespace {

const std::string kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

S3Credentials SuiteCredentials() {
    return {"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "us-east-1", "service"};
}

S3Credentials S3Examples() {
    return {"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1", "s3"};
}

} // namespace

TEST(SigV4, PublishedAuthorizationExamples) {
    struct Case {
        const char* label;
        S3Credentials credentials;
        SigV4Request request;
        std::string signedHeaders;
        std::string signature;
    } cases[] = {
        {"suite get-vanilla", SuiteCredentials(),
         {"GET", "/", {}, {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}},
          kEmptyHash, "20150830T123600Z"},
         "host;x-amz-date", "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
        {"suite get-vanilla-query-order-key-case", SuiteCredentials(),
         {"GET",
          "/",
          {{"Param2", "value2"}, {"Param1", "value1"}},
          {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}},
          kEmptyHash,
          "20150830T123600Z"},
         "host;x-amz-date", "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
        {"S3 GET object with a range", S3Examples(),
         {"GET",
          "/test.txt",
          {},
          {{"Host", "examplebucket.s3.amazonaws.com"},
           {"Range", "bytes=0-9"},
           {"x-amz-content-sha256", kEmptyHash},
           {"x-amz-date", "20130524T000000Z"}},
          kEmptyHash,
          "20130524T000000Z"},
         "host;range;x-amz-content-sha256;x-amz-date",
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"S3 PUT object", S3Examples(),
         {"PUT",
          "/" + UriEncode("test$file.text", false),
          {},
          {{"Host", "examplebucket.s3.amazonaws.com"},
           {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
           {"x-amz-date", "20130524T000000Z"},
           {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
           {"x-amz-content-sha256", Sha256Hex("Welcome to Amazon S3.")}},
          Sha256Hex("Welcome to Amazon S3."),
          "20130524T000000Z"},
         "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        {"S3 GET bucket lifecycle", S3Examples(),
         {"GET",
          "/",
          {{"lifecycle", ""}},
          {{"Host", "examplebucket.s3.amazonaws.com"},
           {"x-amz-content-sha256", kEmptyHash},
           {"x-amz-date", "20130524T000000Z"}},
          kEmptyHash,
          "20130524T000000Z"},
         "host;x-amz-content-sha256;x-amz-date",
         "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        {"S3 list objects", S3Examples(),
         {"GET",
          "/",
          {{"prefix", "J"}, {"max-keys", "2"}},
          {{"Host", "examplebucket.s3.amazonaws.com"},
           {"x-amz-content-sha256", kEmptyHash},
           {"x-amz-date", "20130524T000000Z"}},
          kEmptyHash,
          "20130524T000000Z"},
         "host;x-amz-content-sha256;x-amz-date",
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AuthorizationHeader(c.request, c.credentials),
                  "AWS4-HMAC-SHA256 Credential=" + c.credentials.accessKey + "/" +
                      c.request.amzDate.substr(0, 8) + "/" + c.credentials.region + "/" +
                      c.credentials.service + "/aws4_request, SignedHeaders=" + c.signedHeaders +
                      ", Signature=" + c.signature);
    }
}

TEST(SigV4, CanonicalRequestTrimsAndFoldsHeaders) {
    SigV4Request request{"GET", "/", {}, {{"My-Header1", "  value1  a   b "}, {"my-header1", "v2"},
                                          {"Host", "h"}}, "UNSIGNED-PAYLOAD", "20150830T123600Z"};
    EXPECT_EQ(CanonicalRequest(request),
              "GET\n/\n\nhost:h\nmy-header1:value1 a b,v2\n\nhost;my-header1\nUNSIGNED-PAYLOAD");
}

TEST(SigV4, PresignedUrlOfThePublishedExample) {
    SigV4Request request{"GET", "/test.txt", {}, {{"Host", "examplebucket.s3.amazonaws.com"}},
                         "", "20130524T000000Z"};
    EXPECT_EQ(PresignedQuery(request, S3Examples(), 86400),
              "X-Amz-Algorithm=AWS4-HMAC-SHA256"
              "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
              "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
              "&X-Amz-Signature="
              "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(SigV4, UriEncodingAndDates) {
    EXPECT_EQ(UriEncode("a b/c~d_e.f-g+h%", false), "a%20b/c~d_e.f-g%2Bh%25");
    EXPECT_EQ(UriEncode("a/b", true), "a%2Fb");
    EXPECT_EQ(UriEncode("\xc3\xa9", true), "%C3%A9");
    EXPECT_EQ(AmzDate(1369353600), "20130524T000000Z");
}

TEST(S3Settings, Locations) {
    struct Case {
        const char* url;
        bool ok;
        const char* bucket;
        const char* prefix;
    } cases[] = {
        {"s3://trazzle-blobs", true, "trazzle-blobs", ""},
        {"s3://trazzle-blobs/", true, "trazzle-blobs", ""},
        {"s3://trazzle.blobs/archives/v1/", true, "trazzle.blobs", "archives/v1"},
        {"s3://abc/a-b_c.d", true, "abc", "a-b_c.d"},
        {"s3://ab", false, "", ""},                        // too short
        {"s3://Trazzle", false, "", ""},                   // upper case
        {"s3://-abc", false, "", ""},
        {"s3://abc-", false, "", ""},
        {"s3://a..b", false, "", ""},
        {("s3://" + std::string(64, 'a')).c_str(), false, "", ""},
        {"s3://abc/a//b", false, "", ""},
        {"s3://abc/../b", false, "", ""},
        {"s3://abc/a/./b", false, "", ""},
        {"s3://abc/a b", false, "", ""},
        {"s3://abc/a\x01", false, "", ""},
        {"http://abc/x", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string error;
        std::optional<S3Location> location = ParseS3Location(c.url, error);
        ASSERT_EQ(location.has_value(), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(location->bucket, c.bucket);
            EXPECT_EQ(location->prefix, c.prefix);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(S3Settings, EndpointsAndAddressing) {
    struct Case {
        const char* url;
        bool ok;
        bool pathStyle;
        const char* host;
        const char* path;
    } cases[] = {
        {"http://127.0.0.1:7480", true, true, "127.0.0.1:7480", "/b-1/p/k%20x"},
        {"http://127.0.0.1:7480/", true, false, "b-1.127.0.0.1:7480", "/p/k%20x"},
        {"https://s3.example.org", true, false, "b-1.s3.example.org", "/p/k%20x"},
        {"https://s3.example.org:443", true, true, "s3.example.org", "/b-1/p/k%20x"},
        {"http://[::1]:9000", true, true, "[::1]:9000", "/b-1/p/k%20x"},
        {"http://store:80", true, true, "store", "/b-1/p/k%20x"},
        {"ftp://store", false, false, "", ""},
        {"http://", false, false, "", ""},
        {"http://store/path", false, false, "", ""},
        {"http://store:0", false, false, "", ""},
        {"http://store:65536", false, false, "", ""},
        {"http://store:", false, false, "", ""},
        {"http://user@store", false, false, "", ""},
        {"http://[::1", false, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string error;
        std::optional<S3Endpoint> endpoint = ParseS3Endpoint(c.url, error);
        ASSERT_EQ(endpoint.has_value(), c.ok) << error;
        if (!c.ok)
            continue;
        S3Address address = AddressOf(*endpoint, "b-1", c.pathStyle, "p/k x");
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.path, c.path);
    }
    std::string error;
    S3Address bucket = AddressOf(*ParseS3Endpoint("http://h:1", error), "b-1", true, "");
    EXPECT_EQ(bucket.path, "/b-1");
}

TEST(S3Answers, XmlElementsAndTimes) {
    const std::string initiate =
        "<?xml version=\"1.0\"?><InitiateMultipartUploadResult><Bucket>b</Bucket>"
        "<Key>k</Key><UploadId>2~a&amp;b</UploadId></InitiateMultipartUploadResult>";
    EXPECT_EQ(XmlElement(initiate, "UploadId"), "2~a&b");
    EXPECT_EQ(XmlElement(initiate, "Missing"), std::nullopt);
    EXPECT_EQ(XmlElement("<UploadId>unclosed", "UploadId"), std::nullopt);
    const std::string list =
        "<ListBucketResult><IsTruncated>true</IsTruncated>"
        "<Contents><Key>p/aa</Key><LastModified>2026-12-19T10:34:11.304Z</LastModified></Contents>"
        "<Contents><Key>p/bb</Key></Contents>"
        "<NextContinuationToken>t&lt;1</NextContinuationToken></ListBucketResult>";
    EXPECT_EQ(XmlElements(list, "Contents", "Key"), (std::vector<std::string>{"p/aa", "p/bb"}));
    EXPECT_EQ(XmlElements(list, "Contents", "LastModified"),
              (std::vector<std::string>{"2026-12-19T10:34:11.304Z", ""}));
    EXPECT_EQ(XmlElement(list, "NextContinuationToken"), "t<1");

    EXPECT_EQ(ParseIsoTime("2013-05-24T00:00:00.000Z"), std::time_t{1369353600});
    EXPECT_EQ(ParseIsoTime("2013-05-24T00:00:00Z"), std::time_t{1369353600});
    for (const char* bad : {"", "2013-05-24", "2013-05-24T00:00:00", "2013-13-24T00:00:00Z",
                            "2013-05-24T00:00:00.Z", "2013-05-24T00:00:00.1xZ",
                            "2013-05-24 00:00:00Z", "x013-05-24T00:00:00Z"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ParseIsoTime(bad), std::nullopt);
    }
}
