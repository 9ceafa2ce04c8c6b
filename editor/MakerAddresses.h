#pragma once

/** The maker's addresses in one place. They sit under a reserved example domain until real ones exist;
    nothing else in the code names a host. */
namespace makeraddresses
{
    /** The store server that answers the version query ("/api/version.php?p=<product>"). */
    inline constexpr const char* storeBase = "https://store.quorvanelabs.example";
    inline constexpr const char* versionPath = "/api/version.php";
    inline constexpr const char* productPage = "https://www.quorvanelabs.example/products/vek-sulcato-zan";
    inline constexpr const char* manualPage = "https://www.quorvanelabs.example/manuals/vek-sulcato-zan";
    /** Empty until the tutorial exists: its button stays hidden. */
    inline constexpr const char* tutorialPage = "";
    inline constexpr const char* bugReportPage = "https://www.quorvanelabs.example/support/bug-report";
    inline constexpr const char* facebookPage = "https://www.facebook.com/quorvanelabs.example";
    inline constexpr const char* twitterPage = "https://twitter.com/quorvanelabs_example";
    inline constexpr const char* supportMailbox = "support@quorvanelabs.example";
}
