// Variants, header checks and the texts of the result codes.
#include "package/package.h"

#include "fileio/creation_problem.h"
#include "text/console_text.h"

namespace yx {

// Holds the fixed data of the two package variants, checks header fields and numbers, and turns
// result codes into messages. The checks return an empty string on success, otherwise the text of
// the first rule broken. Failures go through fail(), which stores the code, item and detail that
// failure_text() later joins for display.
const PackageVariantInfo& package_variant_info(PackageVariant variant) {
    static const PackageVariantInfo kPackage{"YXKG", "yx:\\yxmm", "fpk", "developer", "FPK"};
    static const PackageVariantInfo kPatch{"PTCH", "yx:\\game", "yxt", "vendor", "YXT"};
    return variant == PackageVariant::Patch ? kPatch : kPackage;
}

// The fixed-size fields lose one byte of their size to the closing NUL, hence the - 1. A target
// path of 0xFFFE bytes plus its NUL gives 0xFFFF, the largest 16-bit count.
std::string check_package_header(const PackageHeader& header) {
    // The limits count console bytes (code page 949).
    if (console_length(header.app_name) > kAppNameField - 1)
        return "응용 프로그램 이름은 8바이트 이내여야 합니다";
    if (console_length(header.title) > kTitleField - 1) return "타이틀은 63바이트 이내여야 합니다";
    if (console_length(header.maker) > kMakerField - 1)
        return "제작자 이름은 31바이트 이내여야 합니다";
    // L is a 16-bit count that includes the NUL.
    if (console_length(header.target_path) > 0xFFFEu) return "대상 경로가 너무 깁니다";
    return {};
}

std::string check_package_numbers(long long major, long long minor, long long year, long long month,
                                  long long day) {
    if (major < 0 || major > 0xFFFF || minor < 0 || minor > 0xFFFF)
        return "버전의 두 수는 0부터 65535까지여야 합니다";
    // Must come before the range checks, which would refuse year 0. A partly filled date such as
    // 2024, 0, 0 goes on and fails at the month.
    if (year == 0 && month == 0 && day == 0) return {};  // no date given (the window starts so)
    if (year < 1 || year > 9999) return "연도는 1부터 9999까지여야 합니다";
    if (month < 1 || month > 12) return "월은 1부터 12까지여야 합니다";
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month check above keeps the index within 0 to 11. February 2000 gets 29 days, February
    // 1900 gets 28.
    const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day < 1 || day > last) return "그 달에 없는 날짜입니다";
    return {};
}

std::string skipped_link_text(const SkippedLink& link) {
    return link.path + "\n" +
           (link.leaves_folder ? "선택한 폴더 밖을 가리키는 링크는 건너뜁니다"
                               : "폴더 안의 항목을 가리키는 링크는 건너뜁니다 (그 항목은 제자리에 한 번만 들어갑니다)");
}

std::string package_message(int code) {
    switch (code) {
    case kPackageOk: return "";
    case kPackageNoMemory: return "파일 내용을 담을 메모리를 얻지 못했습니다";
    case kPackageShortRead: return "파일이 예상보다 일찍 끝났습니다";
    case kPackageShortWrite: return "파일을 쓰는 중 오류가 발생했습니다";
    case kPackageCannotCreate: return "대상 파일을 만들 수 없습니다";
    case kPackageCannotOpen: return "소스 파일을 열 수 없습니다";
    case kPackageBadMagic: return "패키지 파일 형식이 아닙니다";
    case kPackageBadName: return "패키지에 담을 수 없는 이름입니다";
    case kPackageTooLarge: return "4GB 이상인 파일은 담을 수 없습니다";
    case kPackageTargetIsSource: return "대상 파일이 패키지에 담을 파일 중 하나입니다. 다른 이름을 고르십시오";
    default: return "알 수 없는 오류";
    }
}

// Returns the code unchanged, so a caller can record the failure and return it in one statement.
// Empty strings replace an earlier item or detail.
int Package::fail(int code, const std::string& item, const std::string& detail) {
    result_ = code;
    failed_item_ = item;
    failure_detail_ = detail;
    return code;
}

// A stored detail takes the place of the general message for the code; the numeric code follows in
// brackets either way.
std::string Package::failure_text() const {
    if (result_ == kPackageOk) return {};
    std::string text;
    if (!failed_item_.empty()) text = failed_item_ + "\n";
    text += failure_detail_.empty() ? package_message(result_) : failure_detail_;
    text += " (" + std::to_string(result_) + ")";
    // A target that cannot be created: say what stands in the way.
    if (result_ == kPackageCannotCreate) text = with_creation_problem(text, failed_item_);
    return text;
}

}  // namespace yx
