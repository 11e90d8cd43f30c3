#include "net/ServiceAddress.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class ServiceAddressTest : public testing::Test {
protected:
    void SetUp() override { SetServicePageUrl("http://catalogue.example:8080/Parvik.html"); }
    void TearDown() override { SetServicePageUrl(saved_); }

private:
    QByteArray saved_ = ServicePageUrl();
};

TEST_F(ServiceAddressTest, BootstrapRequestsCarryOnlyTheOperation) {
    EXPECT_EQ(BrandsAddress(), "http://catalogue.example:8080/Parvik.html?T=GetBrands");
    EXPECT_EQ(TypesAddress(), "http://catalogue.example:8080/Parvik.html?T=GetTypes");
    EXPECT_EQ(SearchParamAddress(), "http://catalogue.example:8080/Parvik.html?T=GetSearchParam");
}

TEST_F(ServiceAddressTest, SearchTextFollowsDirectly) {
    EXPECT_EQ(SearchAddress(u"&BrandID=All&d=0"), "http://catalogue.example:8080/Parvik.html"
                                                  "?T=Search&BrandID=All&d=0");
    EXPECT_EQ(SearchAddress(u"x"), "http://catalogue.example:8080/Parvik.html?T=Searchx");
}

TEST_F(ServiceAddressTest, ProductIdIsEncodedAndFollowsDirectly) {
    const struct {
        QString id;
        QByteArray query;
    } cases[] = {
        {u"1234"_s, "?T=Product&ID=1234"},
        {u"6205-2RS"_s, "?T=Product&ID=6205-2RS"},
        {u"a&b=c#d"_s, "?T=Product&ID=a%26b%3Dc%23d"},
        {u"轴 承"_s, "?T=Product&ID=%E8%BD%B4%20%E6%89%BF"},
        {u"100%"_s, "?T=Product&ID=100%25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProductAddress(c.id), "http://catalogue.example:8080/Parvik.html" + c.query);
}

TEST_F(ServiceAddressTest, WholeAddressLosesNothingThatCannotStandOnTheRequestLine) {
    // A template from the service may itself hold such characters; "%" and
    // the query's own delimiters stay as they are.
    EXPECT_EQ(SearchAddress(u"&m=a b&n=中\t%41\x7f"),
              "http://catalogue.example:8080/Parvik.html?T=Search&m=a%20b&n=%E4%B8%AD%09%41%7F");
}

TEST(EncodeQueryValue, KeepsTheSafeCharacters) {
    EXPECT_EQ(EncodeQueryValue(u"AZaz09-._~!$'()*,/:;?@"), u"AZaz09-._~!$'()*,/:;?@"_s);
    EXPECT_EQ(EncodeQueryValue(u"All"), u"All"_s);
    EXPECT_EQ(EncodeQueryValue(u"-1.5E-5"), u"-1.5E-5"_s);
    EXPECT_EQ(EncodeQueryValue(u" \"#%&+<=>[\\]^`{|}"),
              u"%20%22%23%25%26%2B%3C%3D%3E%5B%5C%5D%5E%60%7B%7C%7D"_s);
    EXPECT_EQ(EncodeQueryValue(u"\r\n\x01\u3000"), u"%0D%0A%01%E3%80%80"_s);
}

TEST(ServicePage, DefaultsToTheBuiltInAddress) {
    EXPECT_TRUE(ServicePageUrl().endsWith("/Parvik.html"));
    EXPECT_TRUE(ServicePageUrl().startsWith("http://"));
}

} // namespace
