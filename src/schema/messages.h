// Every message that crosses the bridge, in one table: a stable code, the
// Chinese template and the English one, each with {name} slots filled from
// the message's arguments. Answers carry the code and the arguments beside
// the Chinese text, so the page can say the same in its own language.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"

namespace trevna::schema {

// One row of the table as plain views without ownership. The rows are string literals, which live
// as long as the program, and that lets a Message be constexpr and be copied freely. A Message
// made from a temporary string would be left pointing at freed text. The members are filled by
// position in the order code, zh, en, so changing their order here would swap texts without an
// error, as all three have the same type.
struct Message {
  // The identity of the message at run time. find_message looks it up, answers and errors carry
  // it, and messages used as arguments are stored by it. Some codes are also written out as
  // literals where problems are made, among them "out_of_range", "unusual", "low_dscr" and
  // "message" in limits.cpp. Changing a code therefore means changing those places too: nothing
  // fails to compile, but the lookup finds no row and the text falls back to another template.
  std::string_view code;
  // The Chinese template, from which the ready-made text in errors and problems is rendered. It
  // also serves as the key under which a language pack holds its translation, so even a small
  // change of wording or punctuation parts a pack from its entry, and that language then shows the
  // English until the pack follows.
  std::string_view zh;
  // The English template, used for English and for a language whose pack has no entry. It is
  // filled from the same arguments as the Chinese one, so the slot names must agree, while their
  // order is free: "solve.crossed" puts {value} after {from} and {to} in Chinese and before them
  // in English.
  std::string_view en;
};

// One row a message: X(constant, code, zh, en). Codes are ASCII, dotted by
// family; the codes of the form's problems predate the families and stay.
// Slots are arguments, with these read by the renderer (message_text):
//   {label}  the form's label of the argument "key" (unless "label" is given)
//   a list of texts is written joined ("、" in Chinese, ", " in English)
//   an argument {code, args} is the message of that code, rendered in place
//   an argument {label, label_en} is a name in the language of the text
//   an argument {unit, ccy, scale} is a unit descriptor, written as its text
//   an argument {number, decimals, percent | u} is a figure: the number with
//   that many decimals, as a percentage or followed by the unit descriptor u
// clang-format off
#define TREVNA_MESSAGES(X)                                                                                       \
  /* the form's problems and the results' warnings */                                                           \
  X(kOutOfRange, "out_of_range", "「{label}」超出允许范围（{range}）：{value}", "{label} ({range} allowed): {value}") \
  X(kUnusual, "unusual", "「{label}」超出常见范围（{range}），请确认：{value}", "{label} is outside the usual range ({range}), please check: {value}") \
  X(kNotANumber, "not_a_number", "「{label}」不是有效数字：{value}", "{label} is not a number: {value}")              \
  X(kInvalidChoice, "invalid_choice", "「{label}」取值无效：{value}", "{label} has an invalid value: {value}")         \
  X(kTooLarge, "too_large", "「{label}」数值超出范围：{value}", "{label} is too large: {value}")                        \
  X(kInvalidText, "invalid_text", "「{label}」含有无效的文字编码", "{label} contains invalid text encoding")           \
  X(kNonFinite, "non_finite", "计算结果出现非有限数值：{name}", "The calculation produced a non-finite number: {name}") \
  X(kLowDscr, "low_dscr", "最低偿债覆盖率（DSCR）低于 {limit}：{value}", "Minimum DSCR is below {limit}: {value}")     \
  X(kNegativeCash, "negative_cash", "现金余额为负（第 {year} 年）：{amount} {unit}", "Negative cash balance (year {year}): {amount} {unit}") \
  X(kNoIrr, "no_irr", "「{label}」不存在：现金流没有可求解的收益率", "{label} does not exist: no rate solves the cash flows") \
  /* an error that carries only its text (a system's, or one not yet given a code) */                          \
  X(kMessage, "message", "{message}", "{message}")                                                               \
  /* the page's own notices */                                                                                   \
  X(kPageComputeFailed, "page.compute_failed", "计算失败", "Compute failed")                                      \
  X(kPagePresetLoaded, "page.preset_loaded", "已载入情景预设：{name}", "Scenario preset loaded: {name}")          \
  X(kPageProfileLoaded, "page.profile_loaded", "已载入方案：{name}", "Profile loaded: {name}")                   \
  X(kPageCurrent, "page.current", "当前", "current")                                                                \
  X(kPageIrrAxis, "page.irr_axis", "全投资 IRR（%）", "Project IRR (%)")                                            \
  X(kPageSolveStep, "page.solve_step", "求解：{field} = {value}", "Solve: {field} = {value}")                      \
  X(kPageRiskBelowIrr, "page.risk_below_irr", "资本金 IRR 低于门槛的概率", "Probability equity IRR below hurdle")     \
  X(kPageRiskBelowDscr, "page.risk_below_dscr", "最小 DSCR 低于约束的概率", "Probability min DSCR below covenant")    \
  X(kPageUndo, "page.undo", "撤销", "Undo")                                                                        \
  /* what a preset sets: {sets} is the list of "input value unit" of the preset, in the interface language */ \
  X(kPagePresetSets, "page.preset_sets", "改为：{sets}", "Sets: {sets}") \
  X(kPagePresetField, "page.preset_field", "选用后写入：{sets}；其余输入恢复默认值", "Choosing it writes {sets}; every other input returns to its default") \
  X(kPagePresetFieldBase, "page.preset_field_base", "选用后所有输入恢复默认值", "Choosing it returns every input to its default") \
  X(kPageScenariosNote, "page.scenarios_note", "每个情景以当前表单为基础，叠加情景预设的参数；金额为{unit}。", "Each scenario starts from the current form with its preset values on top; amounts in {unit}.") \
  X(kPageSensitivityNote, "page.sensitivity_note", "基准值按表单的单位显示；驱动因素按对所选指标的影响从大到小排列，与龙卷风图一致；NPV 为{unit}。值为零的驱动因素不参与；在当前设置下不影响结果的驱动因素注明原因。", "Base values in the form's units; drivers ordered by their effect on the chosen metric, largest first, as in the tornado; NPV in {unit}. Drivers at zero are left out; a driver with no effect under the current settings says why.") \
  X(kPageNoRate, "page.no_rate", "没有 {code} 的汇率，结果仍以{model}显示；可在“我的汇率”中填写。", "No rate is known for {code}: figures stay in {model}. You can enter one under \"My Rate\".") \
  X(kFxRateMoved, "fx.rate_moved", "{code} 的新汇率 {rate} 较此前的 {held} 变动超过 {factor} 倍，未采用，仍用 {held}", "The new rate {rate} for {code} moves by more than a factor of {factor} from the earlier {held}; it is not taken and {held} stays") \
  X(kFxRateOutOfBand, "fx.rate_out_of_band", "{code} 的汇率 {rate} 不在每美元 {lo}–{hi} 的合理范围内，未采用", "The rate {rate} for {code} is outside its plausible range of {lo}–{hi} per US dollar; it is not taken") \
  /* the decision table: {unit}, {money}, {price} and {storage} are unit descriptors, {label} and {name} pairs */ \
  X(kDecisionBanner, "decision.banner", "{name} 投资构成情况", "{name} Investment Composition")                 \
  X(kDecisionUnitRow, "decision.unit_row", "单位：{money} · 单价按 {price}（储能 {storage}）计", "Unit: {money} · Prices in {price} (storage {storage})") \
  X(kDecisionHeadUnit, "decision.head_unit", "{label}（{unit}）", "{label} ({unit})")                             \
  X(kDecisionPriceHead, "decision.price_head", "单价（{price} · {storage}）", "Price ({price} · {storage})")       \
  X(kDecisionEstimate, "decision.estimate", "测算总投资 —— 当收益率为 {irr} ，总投资为 {amount} {unit}", "Estimated total investment — at an IRR of {irr}, the total investment is {amount} {unit}") \
  X(kDecisionEpcPrice, "decision.epc_price", "EPC 造价 {price} {unit}", "EPC price {price} {unit}")              \
  X(kDecisionEditHint, "decision.edit_hint", "可改单价、名称与备注；“其他”按结余反推", "Prices, names and notes are editable; “Others” is back-solved") \
  X(kDecisionPricesLocked, "decision.prices_locked", "计价货币不是模型货币时单价只读", "Unit prices are read-only in a display currency other than the model's") \
  X(kDecisionReset, "decision.reset", "恢复原值", "Reset edits")                                                  \
  /* the LCOE table and the glossary's LCOE entry: {divisor} turns the shown amounts over the energy into a price per kWh */ \
  X(kLcoeNote, "lcoe.note", "分子合计 ÷ 发电量现值 ÷ {divisor}", "Numerator ÷ PV generation ÷ {divisor}")          \
  X(kLcoeNoteLevy, "lcoe.note_levy", "（分子合计 + 地方提留现值）÷ 发电量现值 ÷ {divisor}，即指标卡的 LCOE", "(Numerator + PV of local levy) ÷ PV generation ÷ {divisor}: the LCOE of the headline card") \
  X(kLcoeFooter, "lcoe.footer", "折现率 WACC = {rate}　｜　折现基准 = 运营第一年　｜　运营期 {years} 年", "Discount rate WACC = {rate} | Discount base = first operating year | Operating period {years} years") \
  /* the storage investment card: its replacements are a present value, their undiscounted total beside it */ \
  X(kCardStorageRepl, "card.storage_repl_total", "其中电芯更换未折现合计 {amount} {unit}", "Cell replacements, undiscounted: {amount} {unit}") \
  X(kLcoeGlossary, "lcoe.glossary_note", "全生命周期成本现值 ÷ 发电量现值，{unit}", "PV of lifetime costs ÷ PV of generation, {unit}") \
  /* the model's domain, checked by the engine before a run */                                                  \
  X(kDomainNotFinite, "domain.not_finite", "参数「{key}」须为有限数值，收到：{value}", "Parameter {key} must be a finite number, got: {value}") \
  X(kDomainNotPositive, "domain.not_positive", "参数「{key}」须大于 0，收到：{value}", "Parameter {key} must be greater than 0, got: {value}") \
  X(kDomainTooManyReplacements, "domain.too_many_replacements", "参数「{key}」过小：运营期内电芯更换次数超过 100000 次，收到：{value}", "Parameter {key} is too small: more than 100000 cell replacements over the operating period, got: {value}") \
  /* a parameter set given to the engine directly */                                                            \
  X(kParamSetNotObject, "param.set_not_object", "参数集应为 JSON 对象", "The parameter set must be a JSON object") \
  X(kParamNotFinite, "param.not_finite", "参数「{key}」应为有限数值，收到：{value}", "Parameter {key} must be a finite number, got: {value}") \
  X(kParamNotNumber, "param.not_number", "参数「{key}」应为数值，收到：{value}", "Parameter {key} must be a number, got: {value}") \
  X(kParamNotInteger, "param.not_integer", "参数「{key}」应为整数，收到：{value}", "Parameter {key} must be a whole number, got: {value}") \
  X(kParamNotText, "param.not_text", "参数「{key}」应为文本，收到：{value}", "Parameter {key} must be text, got: {value}") \
  X(kParamNotNumberList, "param.not_number_list", "参数「{key}」应为数值列表，收到：{value}", "Parameter {key} must be a list of numbers, got: {value}") \
  /* goal seek and the sculpted loan */                                                                          \
  X(kSolveBadTarget, "solve.bad_target", "不支持的求解目标：{target}", "This metric cannot be solved for: {target}") \
  X(kSolveBadDriver, "solve.bad_driver", "「{driver}」不能作为求解变量：须为表单中的实数参数", "{driver} cannot be varied: it must be a real number of the form") \
  X(kSolveBadValue, "solve.bad_value", "目标值须为有限数值：{value}", "The target value must be a finite number: {value}") \
  X(kSolveNoBracket, "solve.no_bracket", "在 {lo} 至 {hi} 之间，没有任何「{driver}」取值能使「{target}」等于 {value}；它在该区间内的取值为 {min} 至 {max}", "No value of {driver} between {lo} and {hi} gives {target} = {value}; it ranges from {min} to {max}") \
  X(kSolveNoValue, "solve.no_value", "在 {lo} 至 {hi} 之间，「{driver}」的任何取值都算不出「{target}」", "No value of {driver} between {lo} and {hi} gives any {target}") \
  X(kSolveJump, "solve.jump", "「{target}」在「{driver}」= {x} 处跳变，无法恰好等于 {value}；最接近的取值为 {achieved}", "{target} jumps at {driver} = {x} and cannot equal {value} exactly; the closest is {achieved}") \
  X(kSolveCrossed, "solve.crossed", "「{target}」只在「{driver}」的 {from} 至 {to} 之间跨过 {value}，其间有算不出「{target}」的取值；没有找到使「{target}」等于 {value} 的取值", "{target} passes {value} only between {driver} = {from} and {to}, where some values give no {target}; no value was found that gives {target} = {value}") \
  X(kSolveNoEffect, "solve.no_effect", "「{driver}」不影响模型的计算结果，不能作为求解变量", "{driver} does not change the model's results, so it cannot be varied") \
  X(kSculptDscr, "sculpt.dscr", "目标 DSCR 起约束作用：各还款年 DSCR 均为 {target}（迭代 {iterations} 次）", "The target DSCR holds: every repayment year has a DSCR of {target} ({iterations} iterations)") \
  X(kSculptGearing, "sculpt.gearing", "债务占比上限起约束作用：借款额取上限，各还款年 DSCR 为 {dscr}，高于目标 {target}（迭代 {iterations} 次）", "The gearing cap holds: the loan is capped, and every repayment year has a DSCR of {dscr}, above the target {target} ({iterations} iterations)") \
  /* the target holds in some repayment years only: {met}, {years} are lists of repayment years ("1–5"); {above} and {repaid} are the two notes below, or empty */ \
  X(kSculptDscrYears, "sculpt.dscr_years", "目标 DSCR 起约束作用：还款第 {met} 年 DSCR 为 {target}{above}{repaid}；还款年平均 DSCR {avg}（迭代 {iterations} 次）", "The target DSCR holds in repayment years {met}, at {target}{above}{repaid}; the repayment years' average DSCR is {avg} ({iterations} iterations)") \
  X(kSculptAbove, "sculpt.above", "；第 {years} 年现金流不足以按目标还本，只付息或少还本，DSCR 高于目标", "; in years {years} the cash flow cannot repay at the target, so they pay interest only or less principal, above the target") \
  X(kSculptRepaid, "sculpt.repaid", "；第 {years} 年借款已还清，无还本付息", "; in years {years} the loan is already repaid, with no debt service") \
  X(kSculptAllEquity, "sculpt.all_equity", "现金流不足以承担任何债务：项目全部由资本金出资", "The cash flow carries no debt: the project is all equity") \
  /* the bridge call itself */                                                                                   \
  X(kCallUnknownOperation, "call.unknown_operation", "未知操作：{op}", "Unknown operation: {op}")                  \
  X(kCallArgsNotList, "call.args_not_list", "参数应为 JSON 数组", "The arguments must be a JSON array")              \
  X(kCallTooManyArgs, "call.too_many_args", "{signature} 最多接受 {max} 个参数，收到 {given} 个", "{signature} takes at most {max} arguments, got {given}") \
  X(kCallMissingArg, "call.missing_arg", "{signature} 缺少参数 {name}", "{signature} is missing the argument {name}") \
  X(kCallArgNotText, "call.arg_not_text", "{signature} 的参数 {name} 应为文本", "The argument {name} of {signature} must be text") \
  X(kRequestArgsNotList, "request.args_not_list", "请求格式错误：参数必须是 JSON 数组", "Bad request: the arguments must be a JSON array") \
  X(kRequestNoOperation, "request.no_operation", "请求格式错误：缺少操作名", "Bad request: no operation name")      \
  X(kRequestBadJson, "request.bad_json", "请求格式错误：请求体不是合法的 JSON", "Bad request: the body is not valid JSON") \
  X(kRequestJsonLimit, "request.json_limit", "请求格式错误：请求体不是合法的 JSON（{reason}）", "Bad request: the body is not valid JSON ({reason})") \
  X(kRequestTooLarge, "request.too_large", "请求过大：超过 {kb} KB", "The request is too large: over {kb} KB") \
  X(kRequestBadToken, "request.bad_token", "拒绝访问：缺少或错误的访问令牌", "Access denied: the access token is missing or wrong") \
  X(kRequestBadHost, "request.bad_host", "拒绝访问：主机名不是 127.0.0.1 或 localhost", "Access denied: the host name is not 127.0.0.1 or localhost") \
  X(kRequestNotFound, "request.not_found", "未找到", "Not found")                                                  \
  X(kRequestBadHead, "request.bad_head", "请求格式错误：请求行或请求头无效", "Bad request: the request line or headers are not valid") \
  X(kRequestNoLength, "request.no_length", "请求格式错误：请求体须注明长度（Content-Length），不接受分块传输", "Bad request: the body must state its length (Content-Length); chunked bodies are not accepted") \
  X(kRequestTimeout, "request.timeout", "请求超时：请求未在 {seconds} 秒内完整送达", "Request timeout: the request did not arrive in full within {seconds} s") \
  X(kRequestBusy, "request.busy", "连接过多，请稍后重试", "Too many connections; try again later") \
  X(kInternalError, "internal.error", "{reason}", "{reason}")                                                     \
  X(kInternalUnknown, "internal.unknown", "未知错误", "Unknown error")                                              \
  X(kInternalServer, "internal.server", "服务器内部错误", "Internal server error")                                  \
  /* files on disk */                                                                                            \
  X(kFileWriteFailed, "file.write_failed", "无法写入文件：{path}（{reason}）", "Cannot write the file {path} ({reason})") \
  X(kFileWriteIncomplete, "file.write_incomplete", "无法写入文件：{path}（写入未完成）", "Cannot write the file {path} (the write did not complete)") \
  X(kFileReadFailed, "file.read_failed", "无法读取文件：{path}（{reason}）", "Cannot read the file {path} ({reason})") \
  X(kFileNotRegular, "file.not_regular", "无法读取文件：{path} 不是普通文件", "Cannot read the file {path}: it is not a regular file") \
  X(kFileTooLarge, "file.too_large", "文件过大（超过 {kb} KB）：{path}", "The file is too large (over {kb} KB): {path}") \
  X(kFileNotUtf8, "file.not_utf8", "内容不是有效的 UTF-8 文本：{reason}", "The content is not valid UTF-8 text: {reason}") \
  X(kSaveUnreadable, "file.save_unreadable", "无法保存：保存后将无法读回（{reason}）", "Cannot save: it could not be read back ({reason})") \
  X(kInputTooLarge, "input.too_large", "标准输入过大（超过 {kb} KB）", "The standard input is too large (over {kb} KB)") \
  X(kJsonInvalid, "json.invalid", "{reason}", "{reason}")                                                         \
  X(kJsonBeyondLimits, "json.beyond_limits", "{reason}", "{reason}")                                                         \
  X(kJsonTooLarge, "json.too_large", "JSON 文本超过 {kb} KB", "The JSON text is over {kb} KB") \
  /* project files */                                                                                            \
  X(kProjectReadFailed, "project.read_failed", "读取失败：{reason}", "Cannot read the file: {reason}")              \
  X(kProjectTooLarge, "project.too_large", "读取失败：文件过大（超过 {kb} KB）", "Cannot read the file: it is too large (over {kb} KB)") \
  X(kProjectNotProject, "project.not_project", "不是本模型的项目文件", "Not a project file of this model")          \
  X(kProjectWriteFailed, "project.write_failed", "写入失败：{reason}", "Cannot write: {reason}")                    \
  X(kWindCapacities, "project.wind_capacities", "此风电项目存有两个容量：额定容量 {rated} MW 用于发电量与单价；储能仍按交流容量 {ac} MW 配置。修改额定容量时两者一同改变。", "This wind project holds two capacities: the rated capacity of {rated} MW is used for the yield and the prices; the storage is still sized on the AC capacity of {ac} MW. Changing the rated capacity sets both.") \
  X(kNeedsSaveAs, "needs_save_as", "还没有命名文件，请先「另存为」", "The project has no file yet: use Save As first") \
  X(kValuesNotObject, "form.values_not_object", "表单取值应为 JSON 对象", "The form values must be a JSON object")  \
  /* saved profiles and the autosave */                                                                          \
  X(kProfileNameEmpty, "profile.name_empty", "名称不能为空", "The name cannot be empty")                           \
  X(kProfileNameTooLong, "profile.name_too_long", "名称过长：最多 {max} 字节", "The name is too long: at most {max} bytes") \
  X(kProfileNameControl, "profile.name_control", "名称不能包含控制字符", "The name cannot contain control characters") \
  X(kProfileNameReserved, "profile.name_reserved", "名称“{name}”为保留名称，请换一个", "The name \"{name}\" is reserved, please choose another") \
  X(kProfileIdTaken, "profile.id_taken", "无法保存：已有同名文件属于另一个方案", "Cannot save: a file of that name belongs to another profile") \
  X(kProfileExists, "profile.exists", "方案“{name}”已存在", "The profile \"{name}\" already exists")               \
  X(kProfileNotFound, "profile.not_found", "记录不存在", "No such profile")                                          \
  X(kProfileDamaged, "profile.damaged", "方案文件已损坏：{reason}", "The profile file is damaged: {reason}")          \
  X(kProfileNotObject, "profile.not_object", "方案文件已损坏：内容不是 JSON 对象", "The profile file is damaged: it is not a JSON object") \
  X(kProfileValuesNotObject, "profile.values_not_object", "方案文件已损坏：values 不是 JSON 对象", "The profile file is damaged: values is not a JSON object") \
  X(kSessionDamaged, "profile.session_damaged", "上次的表单记录已损坏，已从默认值开始：{reason}", "The last form record was damaged; starting from the defaults: {reason}") \
  X(kSessionNotRecord, "profile.session_not_record", "上次的表单记录已损坏，已从默认值开始：内容不是本程序的表单记录", "The last form record was damaged; starting from the defaults: it is not a form record of this program") \
  /* dialogs and pictures */                                                                                     \
  X(kWindowNotReady, "dialog.window_not_ready", "窗口未就绪", "The window is not ready")                            \
  X(kSaveDialogFailed, "dialog.save_failed", "保存对话框失败：{reason}", "The save dialog failed: {reason}")         \
  X(kOpenDialogFailed, "dialog.open_failed", "打开对话框失败：{reason}", "The open dialog failed: {reason}")         \
  X(kCopyFailed, "dialog.copy_failed", "复制失败：{reason}", "Copying failed: {reason}")                            \
  X(kPictureInvalid, "picture.invalid", "图片无效", "The picture is not valid")                                    \
  X(kPictureNotPng, "picture.not_png", "图片不是 PNG 格式", "The picture is not a PNG")                            \
  X(kNoFreeName, "dialog.no_free_name", "无法保存：{folder} 中“{name}”及其编号 2–{tries} 都已存在", "Cannot save: \"{name}\" and its numbered names 2–{tries} all exist in {folder}") \
  /* the workbook export */                                                                                      \
  X(kExportNotRun, "export.not_run", "尚未计算", "Nothing has been calculated yet")                                 \
  X(kExportUnknownTable, "export.unknown_table", "未知表格：{tables}", "Unknown tables: {tables}")                  \
  X(kExportNotTextList, "export.not_text_list", "{name} 应为文本或文本列表", "{name} must be a text or a list of texts") \
  X(kExportNotRegularFile, "export.not_regular_file", "导出失败：{path} 不是普通文件", "Export failed: {path} is not a regular file") \
  X(kExportFailed, "export.failed", "导出失败：{kind}: {reason}", "Export failed: {kind}: {reason}")                \
  X(kExportCurrency, "export.currency", "无法以 {ccy} 导出结果：可选 {choices}", "The results cannot be exported in {ccy}: choose {choices}") \
  /* scenarios and case comparisons */                                                                           \
  X(kScenarioUnknown, "scenario.unknown", "未知情景：{name}", "Unknown scenario: {name}")                            \
  X(kScenarioRefused, "scenario.refused", "{name}: {kind}: {cause}", "{name}: {kind}: {cause}")                  \
  X(kOwnNotList, "scenario.own_not_list", "自定义情景应为列表", "The own scenarios must be a list")                  \
  X(kOwnNoName, "scenario.own_no_name", "自定义情景须有名称", "An own scenario needs a name")                        \
  X(kOwnNoChanges, "scenario.own_no_changes", "自定义情景「{name}」缺少变化列表", "The own scenario \"{name}\" has no list of changes") \
  X(kOwnFixedParam, "scenario.own_fixed_param", "自定义情景「{name}」中不能改变的参数：{key}", "The own scenario \"{name}\" changes a parameter that cannot change: {key}") \
  X(kOwnNotNumber, "scenario.own_not_number", "自定义情景「{name}」中「{label}」的变化值应为数字", "In the own scenario \"{name}\", the change of {label} must be a number") \
  X(kOwnOutOfRange, "scenario.own_out_of_range", "自定义情景「{name}」中「{label}」的取值超出范围：{value}", "In the own scenario \"{name}\", the value of {label} is out of range: {value}") \
  X(kOwnBadOp, "scenario.own_bad_op", "自定义情景「{name}」的变化方式无效：{op}", "The own scenario \"{name}\" has an invalid kind of change: {op}") \
  X(kCasesCount, "cases.count", "请选择 2 到 4 个方案进行对比", "Choose 2 to 4 cases to compare")                   \
  X(kCasesProfile, "cases.profile", "{cause}：{id}", "{cause}: {id}")                                              \
  X(kCasesNoValues, "cases.no_values", "方案「{name}」没有表单取值", "The case \"{name}\" has no form values")        \
  X(kCasesRefused, "cases.refused", "{name}: {kind}: {cause}", "{name}: {kind}: {cause}")                           \
  /* the cost-of-capital tables: notes, footers and the data-source line */                                     \
  X(kWaccRfCny, "wacc.rf_cny", "人民币 10 年期国债", "CNY 10-year government bond")                                  \
  X(kWaccRfUsd, "wacc.rf_usd", "美元 10 年期国债", "USD 10-year government bond")                                    \
  X(kWaccRfLocal, "wacc.rf_local", "本国货币 10 年期国债（{currency}）", "Local-currency 10-year government bond ({currency})") \
  X(kWaccRdSynthetic, "wacc.rd_synthetic", "合成评级法：Rf {rf} ＋ 国别违约利差 {default_spread} ＋ 信用利差 {credit_spread}", "Synthetic rating: Rf {rf} + country default spread {default_spread} + credit spread {credit_spread}") \
  X(kWaccRdInvestor, "wacc.rd_investor", "投资人指定（模型不另加载国别利差）", "Investor-specified (the model adds no country spread)") \
  X(kWaccCountryClass, "wacc.country_class", "国别类别 {class}（信用利差加成 +{adder}）", "Country class {class} (credit spread add-on +{adder})") \
  X(kWaccCreditSpreadBasis, "wacc.credit_spread_basis", "DSCR 档 + 国别类别（{class} +{adder}）", "DSCR band + country class ({class} +{adder})") \
  X(kWaccCountryRating, "wacc.country_rating", "{country}（{rating}）", "{country} ({rating})")                      \
  X(kWaccClassIg, "wacc.class_ig", "投资级", "investment grade")                                                    \
  X(kWaccClassHy, "wacc.class_hy", "投机级", "speculative grade")                                                   \
  X(kWaccClassFrontier, "wacc.class_frontier", "前沿", "frontier")                                                  \
  X(kWaccStepsFormula, "wacc.steps_formula", "WACC ＝ (E/V)·Re ＋ (D/V)(1−Tc)·Rd ＝ {ev} × {re} ＋ {dv} × {rd} × (1 − {tc}) ＝ {wacc}", "WACC = (E/V)·Re + (D/V)(1−Tc)·Rd = {ev} × {re} + {dv} × {rd} × (1 − {tc}) = {wacc}") \
  X(kWaccCompareNote, "wacc.compare_note", "βL 与 ERP/CRP 三币种共用；Rf 取各币种 10Y 国债。所选币种 WACC = {wacc}（已作为模型折现率）；Rd 口径：{method}。", "βL and ERP/CRP are shared by the three currencies; Rf is each currency's 10Y government bond. WACC in the chosen currency = {wacc} (used as the model discount rate); Rd basis: {method}.") \
  X(kWaccMethodSynthetic, "wacc.method_synthetic", "合成评级法", "synthetic rating")                                \
  X(kWaccMethodInvestor, "wacc.method_investor", "投资人指定", "investor-specified")                                 \
  X(kWaccSensNote, "wacc.sens_note", "行＝债务成本 Rd，列＝国别风险溢价 CRP；★ 为当前口径（Rd {rd} · CRP {crp}）", "Rows = cost of debt Rd, columns = country risk premium CRP; ★ marks the current basis (Rd {rd} · CRP {crp})") \
  X(kWaccDataSource, "wacc.data_source", "取数：Velmaris ctryprem / BetasGlobal · {source}", "Data from: Velmaris ctryprem / BetasGlobal · {source}") \
  X(kWaccDataSourceAsof, "wacc.data_source_asof", "取数：Velmaris ctryprem / BetasGlobal · {source} · 数据日期 {asof}", "Data from: Velmaris ctryprem / BetasGlobal · {source} · Data as of {asof}") \
  X(kWaccDataSourceFetched, "wacc.data_source_fetched", "取数：Velmaris ctryprem / BetasGlobal · {source} · 抓取 {fetched}", "Data from: Velmaris ctryprem / BetasGlobal · {source} · Fetched {fetched}") \
  X(kWaccDataSourceAsofFetched, "wacc.data_source_asof_fetched", "取数：Velmaris ctryprem / BetasGlobal · {source} · 数据日期 {asof} · 抓取 {fetched}", "Data from: Velmaris ctryprem / BetasGlobal · {source} · Data as of {asof} · Fetched {fetched}") \
  /* the market data: where they came from, and why a refresh did not update them (made in src/wacc/) */       \
  X(kMarketSourceLive, "market.source_live", "联网实时", "Live (online)")                                            \
  X(kMarketSourceCache, "market.source_cache", "本地快照", "Local Snapshot")                                         \
  X(kMarketSourceFallback, "market.source_fallback", "内置兜底", "Built-in Fallback")                                \
  X(kMarketNotUpdated, "market.not_updated", "市场数据未更新：{reason}", "Market data not updated: {reason}")         \
  X(kMarketAnd, "market.and", "{first}；{next}", "{first}; {next}")                                                 \
  X(kMarketNoYield, "market.no_yield", "无法取得 10 年期国债收益率", "Could not get the 10-year government bond yield") \
  X(kMarketYieldNoData, "market.yield_no_data", "10 年期国债收益率页面没有数据", "The 10-year government bond yield page has no data") \
  X(kMarketYieldImplausible, "market.yield_implausible", "10 年期国债收益率 {rate} 超出合理范围", "10-year government bond yield {rate} is outside the plausible range") \
  X(kMarketYieldMoved, "market.yield_moved", "10 年期国债收益率 {rate} 较此前的 {held} 变动超过 {points} 个百分点，未采用，仍用 {held}", "The 10-year government bond yield {rate} moves more than {points} percentage points from the earlier {held}; it is not taken and {held} stays") \
  X(kMarketNoCountryTable, "market.no_country_table", "无法取得国家风险表", "Could not get the country risk table")    \
  X(kMarketNoBetaTable, "market.no_beta_table", "无法取得行业贝塔表", "Could not get the industry beta table")        \
  X(kMarketCountryTable, "market.country_table", "国家风险表", "country risk table")                                 \
  X(kMarketBetaTable, "market.beta_table", "行业贝塔表", "industry beta table")                                      \
  X(kMarketTableNotTable, "market.table_not_table", "{table}不是表格", "The {table} is not a table")                 \
  X(kMarketTableTooMany, "market.table_too_many", "{table}有 {rows} 行，超过上限 {max} 行", "The {table} has {rows} rows, more than the limit of {max}") \
  X(kMarketTableTooFew, "market.table_too_few", "{table}只有 {kept} 行通过检查，少于 {min} 行", "Only {kept} rows of the {table} pass the checks, fewer than {min}") \
  X(kMarketCancelled, "market.cancelled", "已取消", "Cancelled")                                                     \
  X(kMarketDeadline, "market.deadline", "超过 {seconds} 秒的时限", "Time limit of {seconds} s exceeded")              \
  X(kMarketRefreshFailed, "market.refresh_failed", "联网失败：{type}: {reason}", "The online refresh failed: {type}: {reason}") \
  X(kMarketCacheDamaged, "market.cache_damaged", "市场数据缓存已损坏（{reason}），已改用内置数据", "The market data cache is damaged ({reason}); the built-in data are used instead") \
  X(kMarketCacheDamagedMoved, "market.cache_damaged_moved", "市场数据缓存已损坏（{reason}），已改用内置数据；原文件已另存为 {file}", "The market data cache is damaged ({reason}); the built-in data are used instead; the file was kept as {file}") \
  X(kMarketCacheTooLarge, "market.cache_too_large", "文件过大", "the file is too large")                             \
  X(kMarketCacheNotMarket, "market.cache_not_market", "内容不是市场数据", "the content is not market data")          \
  /* risk analysis */                                                                                            \
  X(kRiskOptionsNotObject, "risk.options_not_object", "风险分析的设置应为 JSON 对象", "The risk analysis settings must be a JSON object") \
  X(kRiskRunsNotNumber, "risk.runs_not_number", "模拟次数应为数字", "The number of runs must be a number")          \
  X(kRiskSeedNotNumber, "risk.seed_not_number", "随机种子应为数字", "The random seed must be a number")             \
  X(kRiskThreadsNotNumber, "risk.threads_not_number", "线程数应为数字", "The number of threads must be a number")   \
  X(kRiskHurdleNotNumber, "risk.hurdle_not_number", "门槛收益率应为数字", "The hurdle rate must be a number")       \
  X(kRiskCovenantNotNumber, "risk.covenant_not_number", "偿债覆盖率约束应为数字", "The DSCR covenant must be a number") \
  X(kRiskRhoNotNumber, "risk.rho_not_number", "相关系数应为数字", "The correlation must be a number")               \
  X(kRiskBadRuns, "risk.bad_runs", "模拟次数须为 1 到 1,000,000 之间的整数：{value}", "The number of runs must be a whole number from 1 to 1,000,000: {value}") \
  X(kRiskTooFewRuns, "risk.too_few_runs", "模拟次数必须至少为 1", "There must be at least 1 run")                  \
  X(kRiskBadSeed, "risk.bad_seed", "随机种子须为非负整数：{value}", "The random seed must be a whole number of at least 0: {value}")  \
  X(kRiskBadThreads, "risk.bad_threads", "线程数必须是 0 到 1024 之间的整数：{value}", "The number of threads must be a whole number from 0 to 1024: {value}") \
  X(kOptionNotInteger, "option.not_integer", "选项 {flag} 应为 {min} 到 {max} 之间的整数：{value}", "The option {flag} must be a whole number from {min} to {max}: {value}") \
  X(kRiskInputsNotList, "risk.inputs_not_list", "不确定输入应为列表", "The uncertain inputs must be a list")         \
  X(kRiskInputNoKey, "risk.input_no_key", "每个不确定输入须有参数名 key", "Every uncertain input needs a parameter name, key") \
  X(kRiskBadInput, "risk.bad_input", "不能作为不确定输入的参数：{key}", "This parameter cannot be an uncertain input: {key}") \
  X(kRiskDuplicateInput, "risk.duplicate_input", "不确定输入重复：{label}", "This uncertain input is given twice: {label}") \
  X(kRiskParamNotNumber, "risk.param_not_number", "「{label}」的分布参数 {param} 应为数字", "The distribution parameter {param} of {label} must be a number") \
  X(kRiskBadDistribution, "risk.bad_distribution", "「{label}」的分布类型无效：{dist}", "{label} has an invalid distribution: {dist}") \
  X(kRiskBadTriangular, "risk.bad_triangular", "「{label}」的三角分布须满足 最小值 ≤ 最可能值 ≤ 最大值", "The triangular distribution of {label} needs low ≤ mode ≤ high") \
  X(kRiskBadUniform, "risk.bad_uniform", "「{label}」的均匀分布须满足 最小值 ≤ 最大值", "The uniform distribution of {label} needs low ≤ high") \
  X(kRiskNegativeSd, "risk.negative_sd", "「{label}」的标准差不能为负", "The standard deviation of {label} cannot be negative") \
  X(kRiskNotFinite, "risk.not_finite", "分布参数必须是有限数：{key}", "The distribution parameters must be finite: {key}") \
  X(kRiskUnreasonable, "risk.unreasonable", "分布参数不合理：{key}", "The distribution parameters do not fit together: {key}") \
  X(kRiskCorrelationPair, "risk.correlation_pair", "相关性须指定两个不同的不确定输入", "The correlation needs two different uncertain inputs") \
  X(kRiskBadCorrelation, "risk.bad_correlation", "相关系数须在 -1 与 1 之间", "The correlation must lie between -1 and 1") \
  X(kRiskCorrelationNotObject, "risk.correlation_not_object", "相关性设置应为 JSON 对象", "The correlation setting must be a JSON object") \
  X(kRiskUnknownJob, "risk.unknown_job", "没有这个风险分析任务：{job}", "No such risk analysis job: {job}") \
  X(kRiskBusy, "risk.busy", "正在进行的风险分析共有 {runs} 次模拟，再加 {more} 次将超过同时进行的上限 {max} 次；请等其完成或取消后再试", "Risk analyses in progress hold {runs} runs; {more} more would exceed the limit of {max} runs at a time. Wait for them to finish or cancel them, then try again") \
  X(kRiskBadClient, "risk.bad_client", "风险分析的客户端标识应为不超过 64 个字符的文本", "The client name of a risk analysis must be a text of at most 64 characters") \
  X(kRiskShareOver, "risk.share_over", "{share}（< {threshold}，{runs} 次模拟中）", "{share} (< {threshold}, over {runs} runs)") \
  X(kRiskNoIrrBelow, "risk.no_irr_below", "其中 {runs} 次没有资本金 IRR（现金流始终未转正），计为低于门槛", "{runs} of them have no equity IRR (the flows never turn positive) and count as below the hurdle") \
  X(kRiskNoServiceAbove, "risk.no_service_above", "其中 {runs} 次没有还本付息（DSCR 无穷大），计为不低于约束", "{runs} of them have no debt service (an infinite DSCR) and count as not below the covenant") \
  X(kRiskPercentileNote, "risk.percentile_note", "Px：x% 的模拟结果达到或超过该值，P90 为低值、P10 为高值。贷款方的保守情形：收益率、净现值与 DSCR 取 P90（低值），LCOE 为成本，取 P10（高值）。统计值按有数值的模拟计算（“有效次数”）。", "Px: x % of the runs reach or exceed the value, so P90 is the low value and P10 the high one. The lender's conservative case is P90 (the low value) for returns, NPV and DSCR, and P10 (the high value) for the LCOE, a cost. Statistics are taken over the runs with a value (\"Valid runs\").") \
  X(kRiskLenderMark, "risk.lender_mark", "★ 标出各指标的贷款方情形。", "★ marks each metric's lender's case.") \
  X(kRiskOverRuns, "risk.over_runs", "{runs} 次模拟中", "over {runs} runs") \
  X(kRiskLenderCase, "risk.lender_case", "贷款方情形", "Lender's case") \
  X(kRiskCorrelationNote, "risk.correlation_note", "相关系数为正态得分相关（高斯 Copula）：作用于两个输入的正态分数，不是秩相关。", "The coefficient is a normal-score (Gaussian copula) correlation: it applies to the normal scores of the two inputs, not to their ranks.") \
  X(kDscrInfinite, "dscr.infinite", "∞ 表示该情形没有还本付息（DSCR 无穷大），— 表示没有数值。", "∞ means no debt service in that case (an infinite DSCR); — means no value.")
// clang-format on

namespace msg {
// Makes a constant of each row, so code names a message as msg::kOutOfRange and a misspelt name
// does not compile. Being inline, a constant is one object for the whole program however many
// source files include this header. The catalog holds copies of these constants, so the address of
// a constant differs from the pointer find_message returns for the same code; messages are to be
// compared by their code, not by address.
#define TREVNA_MESSAGE_CONSTANT(name, code, zh, en) inline constexpr Message name{code, zh, en};
// The first use of the table; messages.cpp expands it again to build the catalog, so a new row
// needs no second entry. Two rows with the same constant fail to compile here, but two with the
// same code do not, and the later one would never be found. Each row but the last must end in a
// backslash, and remarks between rows must be block comments: lines are joined before comments are
// removed, so a line comment would swallow all the rows after it.
TREVNA_MESSAGES(TREVNA_MESSAGE_CONSTANT)
#undef TREVNA_MESSAGE_CONSTANT
}  // namespace msg

// Every message, in the order of the table.
std::span<const Message> message_catalog();
// The message of a code, or nullptr.
const Message* find_message(std::string_view code);

// The message's template in Chinese or English, with its arguments filled in
// (the rules above).
std::string message_text(const Message& m, const Json& args, bool english = false);
// The same in any interface language: Chinese and English from the table,
// another language's template and names through its pack (keyed by the
// Chinese text), else English; units through unit_text_in.
std::string message_text_in(const Message& m, const Json& args, std::string_view lang, const Json& pack);
// {label, label_en}: a name as an argument.
Json label_arg(std::string_view zh, std::string_view en);
// {code, args}: a message as an argument of another.
Json message_ref(const Message& m, Json args = Json::object());

// An input error of `kind` with the message's Chinese text, code and arguments.
InputError message_error(std::string kind, const Message& m, Json args = Json::object());

}  // namespace trevna::schema
