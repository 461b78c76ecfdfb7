/*
 * Defines, at compile time, the currencies and the option lists behind the form's selections, and
 * ties each list to its parameter key in kChoices. The currency and language selections are
 * derived from their record tables, so a label and its code are written down once. find_choice
 * looks up a list by key and find_currency a record by code; ChoiceValue then yields the engine
 * value as text or as JSON. The spans and pointers handed out refer straight into static tables,
 * so callers neither free nor outlive them.
 */
#include "schema/choices.h"

#include <array>
#include <unordered_map>

#include "base/language.h"
#include "base/static_index.h"

namespace trevna::schema {
namespace {

// clang-format off

constexpr Currency kCurrencies[] = {
    {"人民币 CNY", "CNY", "万元", "10K CNY", "元"},
    {"港币 HKD", "HKD", "万港元", "10K HKD", "港元"},
    {"新台币 TWD", "TWD", "万新台币", "10K TWD", "新台币"},
    {"澳门元 MOP", "MOP", "万澳门元", "10K MOP", "澳门元"},
    {"日元 JPY", "JPY", "万日元", "10K JPY", "日元"},
    {"韩元 KRW", "KRW", "万韩元", "10K KRW", "韩元"},
    {"图格里克 MNT", "MNT", "万图格里克", "10K MNT", "图格里克"},
    {"新加坡元 SGD", "SGD", "万新元", "10K SGD", "新元"},
    {"马来西亚林吉特 MYR", "MYR", "万林吉特", "10K MYR", "林吉特"},
    {"泰铢 THB", "THB", "万泰铢", "10K THB", "泰铢"},
    {"印尼盾 IDR", "IDR", "万印尼盾", "10K IDR", "印尼盾"},
    {"菲律宾比索 PHP", "PHP", "万比索", "10K PHP", "比索"},
    {"越南盾 VND", "VND", "万越南盾", "10K VND", "越南盾"},
    {"缅元 MMK", "MMK", "万缅元", "10K MMK", "缅元"},
    {"柬埔寨瑞尔 KHR", "KHR", "万瑞尔", "10K KHR", "瑞尔"},
    {"老挝基普 LAK", "LAK", "万基普", "10K LAK", "基普"},
    {"文莱元 BND", "BND", "万文莱元", "10K BND", "文莱元"},
    {"哈萨克斯坦坚戈 KZT", "KZT", "万坚戈", "10K KZT", "坚戈"},
    {"吉尔吉斯斯坦索姆 KGS", "KGS", "万索姆", "10K KGS", "索姆"},
    {"乌兹别克斯坦苏姆 UZS", "UZS", "万苏姆", "10K UZS", "苏姆"},
    {"塔吉克斯坦索莫尼 TJS", "TJS", "万索莫尼", "10K TJS", "索莫尼"},
    {"土库曼斯坦马纳特 TMT", "TMT", "万马纳特", "10K TMT", "马纳特"},
    {"印度卢比 INR", "INR", "万印度卢比", "10K INR", "印度卢比"},
    {"巴基斯坦卢比 PKR", "PKR", "万巴基斯坦卢比", "10K PKR", "巴基斯坦卢比"},
    {"孟加拉塔卡 BDT", "BDT", "万塔卡", "10K BDT", "塔卡"},
    {"斯里兰卡卢比 LKR", "LKR", "万斯里兰卡卢比", "10K LKR", "斯里兰卡卢比"},
    {"尼泊尔卢比 NPR", "NPR", "万尼泊尔卢比", "10K NPR", "尼泊尔卢比"},
    {"阿联酋迪拉姆 AED", "AED", "万迪拉姆", "10K AED", "迪拉姆"},
    {"沙特里亚尔 SAR", "SAR", "万里亚尔", "10K SAR", "里亚尔"},
    {"卡塔尔里亚尔 QAR", "QAR", "万里亚尔", "10K QAR", "里亚尔"},
    {"科威特第纳尔 KWD", "KWD", "万第纳尔", "10K KWD", "第纳尔"},
    {"巴林第纳尔 BHD", "BHD", "万第纳尔", "10K BHD", "第纳尔"},
    {"阿曼里亚尔 OMR", "OMR", "万里亚尔", "10K OMR", "里亚尔"},
    {"以色列谢克尔 ILS", "ILS", "万谢克尔", "10K ILS", "谢克尔"},
    {"土耳其里拉 TRY", "TRY", "万里拉", "10K TRY", "里拉"},
    {"伊朗里亚尔 IRR", "IRR", "万里亚尔", "10K IRR", "里亚尔"},
    {"伊拉克第纳尔 IQD", "IQD", "万第纳尔", "10K IQD", "第纳尔"},
    {"约旦第纳尔 JOD", "JOD", "万第纳尔", "10K JOD", "第纳尔"},
    {"黎巴嫩镑 LBP", "LBP", "万黎巴嫩镑", "10K LBP", "黎巴嫩镑"},
    {"欧元 EUR", "EUR", "万欧元", "10K EUR", "欧元"},
    {"英镑 GBP", "GBP", "万英镑", "10K GBP", "英镑"},
    {"瑞士法郎 CHF", "CHF", "万瑞士法郎", "10K CHF", "瑞士法郎"},
    {"俄罗斯卢布 RUB", "RUB", "万卢布", "10K RUB", "卢布"},
    {"乌克兰格里夫纳 UAH", "UAH", "万格里夫纳", "10K UAH", "格里夫纳"},
    {"波兰兹罗提 PLN", "PLN", "万兹罗提", "10K PLN", "兹罗提"},
    {"捷克克朗 CZK", "CZK", "万捷克克朗", "10K CZK", "捷克克朗"},
    {"匈牙利福林 HUF", "HUF", "万福林", "10K HUF", "福林"},
    {"罗马尼亚列伊 RON", "RON", "万列伊", "10K RON", "列伊"},
    {"保加利亚列弗 BGN", "BGN", "万列弗", "10K BGN", "列弗"},
    {"塞尔维亚第纳尔 RSD", "RSD", "万第纳尔", "10K RSD", "第纳尔"},
    {"瑞典克朗 SEK", "SEK", "万瑞典克朗", "10K SEK", "瑞典克朗"},
    {"挪威克朗 NOK", "NOK", "万挪威克朗", "10K NOK", "挪威克朗"},
    {"丹麦克朗 DKK", "DKK", "万丹麦克朗", "10K DKK", "丹麦克朗"},
    {"冰岛克朗 ISK", "ISK", "万冰岛克朗", "10K ISK", "冰岛克朗"},
    {"美元 USD", "USD", "万美元", "10K USD", "美元"},
    {"加拿大元 CAD", "CAD", "万加元", "10K CAD", "加元"},
    {"墨西哥比索 MXN", "MXN", "万墨西哥比索", "10K MXN", "墨西哥比索"},
    {"巴西雷亚尔 BRL", "BRL", "万雷亚尔", "10K BRL", "雷亚尔"},
    {"阿根廷比索 ARS", "ARS", "万阿根廷比索", "10K ARS", "阿根廷比索"},
    {"智利比索 CLP", "CLP", "万智利比索", "10K CLP", "智利比索"},
    {"哥伦比亚比索 COP", "COP", "万哥伦比亚比索", "10K COP", "哥伦比亚比索"},
    {"秘鲁索尔 PEN", "PEN", "万索尔", "10K PEN", "索尔"},
    {"乌拉圭比索 UYU", "UYU", "万乌拉圭比索", "10K UYU", "乌拉圭比索"},
    {"澳元 AUD", "AUD", "万澳元", "10K AUD", "澳元"},
    {"新西兰元 NZD", "NZD", "万新西兰元", "10K NZD", "新西兰元"},
    {"斐济元 FJD", "FJD", "万斐济元", "10K FJD", "斐济元"},
    {"巴布亚新几内亚基那 PGK", "PGK", "万基那", "10K PGK", "基那"},
    {"南非兰特 ZAR", "ZAR", "万兰特", "10K ZAR", "兰特"},
    {"埃及镑 EGP", "EGP", "万埃及镑", "10K EGP", "埃及镑"},
    {"尼日利亚奈拉 NGN", "NGN", "万奈拉", "10K NGN", "奈拉"},
    {"肯尼亚先令 KES", "KES", "万肯尼亚先令", "10K KES", "肯尼亚先令"},
    {"摩洛哥迪拉姆 MAD", "MAD", "万迪拉姆", "10K MAD", "迪拉姆"},
    {"坦桑尼亚先令 TZS", "TZS", "万先令", "10K TZS", "先令"},
    {"加纳塞地 GHS", "GHS", "万塞地", "10K GHS", "塞地"},
};

// Label and engine value are the same text here, yet they play separate parts: rewording a label
// changes what the form shows, rewording a value changes what the engine receives.
constexpr ChoiceOption k_scenario[] = {
    {"基准", ChoiceValue::of_text("基准")},
    {"保守", ChoiceValue::of_text("保守")},
    {"乐观", ChoiceValue::of_text("乐观")},
};
// The decision table picks its item list by exactly these values, so a new type needs an item list
// there too, or building that table throws.
constexpr ChoiceOption k_gen_type[] = {
    {"光伏", ChoiceValue::of_text("pv")},
    {"风电", ChoiceValue::of_text("wind")},
};
// The value is a JSON integer, not a text: choosing 海上 stores 2, and display_value finds the label
// again by comparing against "2".
constexpr ChoiceOption k_plant_type[] = {
    {"陆上/光伏储能", ChoiceValue::of_number(1)},
    {"海上", ChoiceValue::of_number(2)},
};
constexpr ChoiceOption k_battery_type[] = {
    {"磷酸铁锂", ChoiceValue::of_text("磷酸铁锂")},
    {"三元锂", ChoiceValue::of_text("三元锂")},
    {"液流电池", ChoiceValue::of_text("液流电池")},
};
// The first entry is also the label that display_value falls back to when a stored value matches
// none of the options.
constexpr ChoiceOption k_tariff_incl_tax[] = {
    {"否", ChoiceValue::of_number(0)},
    {"是", ChoiceValue::of_number(1)},
};
constexpr ChoiceOption k_om_mode[] = {
    {"自维", ChoiceValue::of_number(1)},
    {"外委", ChoiceValue::of_number(2)},
};
constexpr ChoiceOption k_cost_method[] = {
    {"定额", ChoiceValue::of_number(1)},
    {"比例", ChoiceValue::of_number(2)},
    {"仅储能", ChoiceValue::of_number(3)},
};
constexpr ChoiceOption k_insurance_method[] = {
    {"固定定额", ChoiceValue::of_number(1)},
    {"自定比率", ChoiceValue::of_number(2)},
};
constexpr ChoiceOption k_repay_method[] = {
    {"等额本息", ChoiceValue::of_number(1)},
    {"等额本金", ChoiceValue::of_number(2)},
    {"按目标DSCR雕塑", ChoiceValue::of_number(3)},
};
// Numbering starts at 0 here but at 1 in lists such as k_repay_method, so a code cannot be worked
// out from a position.
constexpr ChoiceOption k_local_levy_mode[] = {
    {"按发电收入百分比", ChoiceValue::of_number(0)},
    {"固定金额", ChoiceValue::of_number(1)},
};
constexpr ChoiceOption k_om_cost_mode[] = {
    {"自下而上分项", ChoiceValue::of_number(0)},
    {"投资额×比例", ChoiceValue::of_number(1)},
};
// The entry with code 1 stands first. Order decides what the form offers first and which label
// serves as fallback; the number alone decides what is stored.
constexpr ChoiceOption k_storage_rev_on[] = {
    {"计储能上网收入", ChoiceValue::of_number(1)},
    {"不计（并入电站）", ChoiceValue::of_number(0)},
};
constexpr ChoiceOption k_debt_base_mode[] = {
    {"折旧基数（可抵押资产）", ChoiceValue::of_number(0)},
    {"项目总投资", ChoiceValue::of_number(1)},
};
constexpr ChoiceOption k_tax_holiday_mode[] = {
    {"直接免税", ChoiceValue::of_number(0)},
    {"三免三减半", ChoiceValue::of_number(1)},
};
constexpr ChoiceOption k_vat_refund[] = {
    {"否", ChoiceValue::of_number(0)},
    {"是", ChoiceValue::of_number(1)},
};
// coerce_choice passes a text for this key through unchecked, so the list is what the form offers
// and not a limit on what is accepted. The same goes for k_wacc_sector.
constexpr ChoiceOption k_wacc_country[] = {
    {"Kyrgyzstan", ChoiceValue::of_text("Kyrgyzstan")},
};
constexpr ChoiceOption k_wacc_sector[] = {
    {"Green & Renewable Energy", ChoiceValue::of_text("Green & Renewable Energy")},
};
// coerce_choice spells out these labels and codes once more instead of reading them from here, so
// a currency added or renamed here must be changed there as well.
constexpr ChoiceOption k_wacc_ccy[] = {
    {"人民币 RMB", ChoiceValue::of_text("CNY")},
    {"美元 USD", ChoiceValue::of_text("USD")},
    {"本国货币 Local", ChoiceValue::of_text("LOCAL")},
};
// These labels, too, are repeated in coerce_choice, which in addition takes the short forms 是 and
// 否 and the bare digits.
constexpr ChoiceOption k_rd_method[] = {
    {"是（合成评级法）", ChoiceValue::of_number(1)},
    {"否（投资人指定）", ChoiceValue::of_number(0)},
};
// clang-format on

constexpr const auto& kUiLangs = base::INTERFACE_LANGUAGES;
// Entry 0 is the "none" choice and interface language i moves to i + 1. The size follows from the
// language table, so a language added there appears in both selections without a change here.
constexpr auto kUiLang2 = [] {
  std::array<Language, std::size(kUiLangs) + 1> out{};
  out[0] = base::NO_SECOND_LANGUAGE;
  for (std::size_t i = 0; i < std::size(kUiLangs); ++i) out[i + 1] = kUiLangs[i];
  return out;
}();

// Built from kCurrencies by index, so code i always belongs to currency i.
constexpr auto kCcyCodes = [] {
  std::array<std::string_view, std::size(kCurrencies)> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = kCurrencies[i].code;
  return out;
}();

// The language and currency selections offer each list entry with its code as value.
template <std::size_t N>
constexpr auto options_of(const Language (&list)[N]) {
  // N is deduced from the list, so the result has exactly one option per language and no blank
  // ones at the end.
  std::array<ChoiceOption, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = {list[i].label, ChoiceValue::of_text(list[i].code)};
  return out;
}
// Overload for the std::array that kUiLang2 is; a std::array does not bind to the built-in array
// reference taken above.
template <std::size_t N>
constexpr auto options_of(const std::array<Language, N>& list) {
  std::array<ChoiceOption, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = {list[i].label, ChoiceValue::of_text(list[i].code)};
  return out;
}
// Serves both model_ccy and display_ccy in kChoices, so the two selections offer the same
// currencies in the same order.
constexpr auto k_display_ccy = [] {
  std::array<ChoiceOption, std::size(kCurrencies)> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = {kCurrencies[i].label, ChoiceValue::of_text(kCurrencies[i].code)};
  return out;
}();
// The scale of amounts shown: the model's own 万, thousands or millions.
constexpr ChoiceOption k_amount_scale[] = {
    {"以万计", ChoiceValue::of_number(10000)},
    {"以千计", ChoiceValue::of_number(1000)},
    {"以百万计", ChoiceValue::of_number(1000000)},
};
// These need names with static storage: the spans in kChoices point into the arrays, and a
// temporary returned by options_of would be gone by then.
constexpr auto k_ui_lang = options_of(kUiLangs);
constexpr auto k_ui_lang2 = options_of(kUiLang2);

// Each row binds a parameter key to a span over one of the arrays above. Except for the keys that
// coerce_choice treats by name, a choice field without a row here has every text refused as
// invalid.
constexpr Choice kChoices[] = {
    {"scenario", k_scenario},
    {"gen_type", k_gen_type},
    {"plant_type", k_plant_type},
    {"battery_type", k_battery_type},
    {"tariff_incl_tax", k_tariff_incl_tax},
    {"om_mode", k_om_mode},
    {"model_ccy", k_display_ccy},
    {"amount_scale", k_amount_scale},
    {"display_ccy", k_display_ccy},
    {"ui_lang", k_ui_lang},
    {"ui_lang2", k_ui_lang2},
    {"cost_method", k_cost_method},
    {"insurance_method", k_insurance_method},
    {"repay_method", k_repay_method},
    {"local_levy_mode", k_local_levy_mode},
    {"om_cost_mode", k_om_cost_mode},
    {"storage_rev_on", k_storage_rev_on},
    {"debt_base_mode", k_debt_base_mode},
    {"tax_holiday_mode", k_tax_holiday_mode},
    {"vat_refund", k_vat_refund},
    {"wacc_country", k_wacc_country},
    {"wacc_sector", k_wacc_sector},
    {"wacc_ccy", k_wacc_ccy},
    {"rd_method", k_rd_method},
};

}  // namespace

// The published views have external linkage through the header, while the arrays themselves stay
// private to the unnamed namespace.
const std::span<const Choice> CHOICES{kChoices};
const std::span<const Language> UI_LANGS{kUiLangs};
const std::span<const Language> UI_LANG2{kUiLang2};
const std::span<const Currency> CCY_LIST{kCurrencies};
const std::span<const std::string_view> CCY_CODES{kCcyCodes};

// display_value compares stored values in this form, so the number 2 and the text "2" find the
// same option.
std::string ChoiceValue::str() const {
  return is_number ? std::to_string(number) : std::string(text);
}

// Keeps the type apart, unlike str(): a numeric code becomes a JSON integer and a text code a JSON
// string. The view is copied into a std::string so that the JSON value owns its text.
Json ChoiceValue::json() const {
  return is_number ? Json(number) : Json(std::string(text));
}

// A linear scan that returns the first match, which is why a key should have one row only. The
// pointer stays valid for the whole run.
const Choice* find_choice(std::string_view key) {
  for (const auto& c : kChoices)
    if (c.key == key) return &c;
  return nullptr;
}

// The index over the code member is built once, on the first call; C++ guarantees that
// initialisation of a local static is thread-safe.
const Currency* find_currency(std::string_view code) {
  static const base::StaticIndex<Currency> index(kCurrencies, &Currency::code);
  return index.find(code);
}

}  // namespace trevna::schema
