/*
 * Translates status and error messages that arrive as Simplified Chinese text into the UI language
 * by looking the text up. A message is tried whole against fixed phrases, then against patterns
 * with placeholders, and if neither fits it is split at a separator and each part goes through the
 * same lookup. Patterns are matched on their Chinese side; the captured values are then put into
 * the English side, or into a Traditional form derived from the Chinese one. Both sides of a
 * pattern must therefore hold their placeholders in the same order. Text that nothing matches is
 * passed through and does not raise an error.
 */
#include "core/chinese_text.h"
#include "core/ui_language.h"

namespace quorl::ui {
namespace {

// Messages that the index host and the helpers compose in Simplified Chinese, matched whole and in
// this order.
constexpr MessagePair kMessages[] = {
    {L"索引未连接",
     L"Index not connected"},
    {L"请选择独立的索引文件夹，不能与原位置互相包含，也不能使用链接目录。选择磁盘根目录时会自动使用其中的 Index 文件夹。",
     L"Choose a separate index folder. It can't contain or be inside the current location, and it can't be a linked folder. If you choose a drive root, its Index folder is used."},
    {L"正在等待索引服务…",
     L"Waiting for the index service…"},
    {L"找不到 Quorl.Index.exe",
     L"Quorl.Index.exe not found"},
    {L"索引进程版本过旧，请重启 Quorl 和索引服务以启用实时搜索",
     L"The index service is out of date. Restart Quorl and the index service to enable live search"},
    {L"索引连接已断开，正在重新连接…",
     L"Index connection lost, reconnecting…"},
    {L"已取消索引迁移，原位置保持不变。",
     L"Index move canceled. The original location is unchanged."},
    {L"另一项索引设置正在处理，请完成后重试。",
     L"Another index setting is being applied. Try again when it finishes."},
    {L"目标磁盘空间不足，索引未迁移。请释放空间后重试。",
     L"Not enough space on the target drive, so the index was not moved. Free up space and try again."},
    {L"目标位置已有另一份索引。请选择空目录，避免覆盖已有数据。",
     L"The target already contains another index. Choose an empty folder so existing data is not overwritten."},
    {L"索引已切换到新位置，但部分旧文件被占用，未能清理。新索引可以正常使用。",
     L"The index moved to the new location, but some old files are in use and could not be removed. The new index works normally."},
    {L"索引服务未能恢复。原索引文件已保留，请重新启动索引服务后重试。",
     L"The index service could not be restored. The original index files were kept. Restart the index service and try again."},
    {L"索引迁移未完成，原索引已保留。请检查目标目录的权限和磁盘连接后重试。",
     L"The index move did not finish and the original index was kept. Check the target folder's permissions and the drive connection, then try again."},
    {L"无法定位 ProgramData 索引目录",
     L"Could not locate the ProgramData index folder"},
    {L"无法读取索引配置",
     L"Could not read the index configuration"},
    {L"索引配置为空或损坏",
     L"The index configuration is empty or damaged"},
    {L"保存索引配置失败",
     L"Could not save the index configuration"},
    {L"无效的卷标识",
     L"Invalid volume ID"},
    {L"索引路径不能为空",
     L"The index path cannot be empty"},
    {L"无法创建索引目录",
     L"Could not create the index folder"},
    {L"排除项必须是本地文件夹路径",
     L"Exclusions must be local folder paths"},
    {L"离线",
     L"Offline"},
    {L"非 NTFS",
     L"Not NTFS"},
    {L"等待索引",
     L"Waiting to index"},
    {L"已排除",
     L"Excluded"},
    {L"索引配置已更改，准备重建…",
     L"Index settings changed, preparing to rebuild…"},
    {L"已就绪",
     L"Ready"},
    {L"仍可搜索",
     L"Still searchable"},
    {L"正在建立索引",
     L"Building index"},
    {L"正在建立索引…",
     L"Building index…"},
    {L"索引失败",
     L"Indexing failed"},
    {L"无法读取该磁盘的文件变更记录",
     L"Could not read the change journal of this drive"},
    {L"索引更新暂时无法保存，正在等待重试；请检查磁盘空间和权限",
     L"Index updates cannot be saved right now and will be retried. Check disk space and permissions"},
    {L"正在完成",
     L"Finishing"},
    {L"实时更新",
     L"Live updates"},
    {L"正在监视",
     L"Monitoring"},
    {L"索引可用，但保存失败，请检查索引目录权限及磁盘空间",
     L"The index is usable but could not be saved. Check the index folder's permissions and disk space"},
    {L"索引正在后台建立…",
     L"Building the index in the background…"},
    {L"部分磁盘未实时更新",
     L"Some drives are not updated live"},
    {L"索引迁移失败：请使用不含旧索引的独立目录，检查路径、权限及剩余空间。原索引已保留。",
     L"The index move failed. Use a separate folder without an old index and check the path, permissions and free space. The original index was kept."},
    {L"旧索引清理记录无效，文件已保留。",
     L"The old index cleanup record is invalid. The files were kept."},
    {L"新索引已迁移，但部分旧索引文件无法清理。",
     L"The index was moved, but some old index files could not be removed."},
    {L"新索引已迁移，但部分旧索引文件或空目录无法清理。",
     L"The index was moved, but some old index files or empty folders could not be removed."},
    {L"无法读取分片清单",
     L"Could not read the shard manifest"},
    {L"分片清单损坏",
     L"The shard manifest is damaged"},
    {L"分片清单参数无效",
     L"Invalid shard manifest parameters"},
    {L"无法创建分片清单临时文件",
     L"Could not create a temporary shard manifest"},
    {L"无法发布分片清单",
     L"Could not publish the shard manifest"},
    {L"没有可用的 V9 分片",
     L"No V9 shards are available"},
    {L"V9 base 校验失败",
     L"V9 base verification failed"},
    {L"无法发布 V9 base",
     L"Could not publish the V9 base"},
    {L"网络索引未配置",
     L"Network index not configured"},
    {L"网络索引代理运行中",
     L"Network index agent running"},
    {L"无法定位当前用户配置目录",
     L"Could not locate the current user's settings folder"},
    {L"网络索引配置不是有效的 UTF-8 文件",
     L"The network index configuration is not a valid UTF-8 file"},
    {L"网络索引配置已损坏",
     L"The network index configuration is damaged"},
    {L"无法将网络索引配置编码为 UTF-8",
     L"Could not encode the network index configuration as UTF-8"},
    {L"等待服务器校验",
     L"Waiting for server verification"},
    {L"等待扫描",
     L"Waiting to scan"},
    {L"请选择服务器共享中的文件夹（UNC 路径）",
     L"Choose a folder on a server share (UNC path)"},
    {L"等待重新扫描",
     L"Waiting to rescan"},
    {L"正在扫描服务器文件夹",
     L"Scanning server folder"},
    {L"正在扫描",
     L"Scanning"},
    {L"实时监视",
     L"Watching live"},
    {L"已同步",
     L"Synced"},
    {L"同步失败",
     L"Sync failed"},
    {L"继续使用旧索引",
     L"Using the previous index"},
    {L"服务器离线",
     L"Server offline"},
    {L"已保留索引",
     L"Index kept"},
    {L"无法访问",
     L"Not accessible"},
    {L"没有权限在此位置新建",
     L"You don't have permission to create items here"},
    {L"目标文件夹不存在",
     L"The target folder doesn't exist"},
    {L"已存在同名项目",
     L"An item with the same name already exists"},
    {L"名称无效",
     L"Invalid name"},
    {L"新建失败",
     L"Could not create the item"},
    {L"无法确定回收站卷",
     L"Could not determine the Recycle Bin drive"},
    {L"无法确定当前用户的回收站",
     L"Could not determine the current user's Recycle Bin"},
    {L"无法打开当前用户的回收站",
     L"Could not open the current user's Recycle Bin"},
    {L"还原目标已存在",
     L"The restore target already exists"},
    {L"还原失败",
     L"Restore failed"},
    {L"回收站中未找到该项",
     L"The item was not found in the Recycle Bin"},
    {L"部分项目未能还原",
     L"Some items could not be restored"},
    {L"找不到 quorl_shell.exe（需与 Quorl 放在同一目录）",
     L"quorl_shell.exe not found (it must be in the same folder as Quorl)"},
    {L"quorl_shell.exe 管道忙碌",
     L"quorl_shell.exe pipe is busy"},
    {L"quorl_shell.exe 启动后立即退出",
     L"quorl_shell.exe exited right after starting"},
    {L"quorl_shell.exe 未响应管道",
     L"quorl_shell.exe did not respond on its pipe"},
    {L"尺寸",
     L"Dimensions"},
    {L"拍摄时间",
     L"Date taken"},
    {L"相机",
     L"Camera"},
    {L"时长",
     L"Duration"},
    {L"分辨率",
     L"Resolution"},
    {L"帧率",
     L"Frame rate"},
    {L"编码格式",
     L"Codec"},
    {L"标题",
     L"Title"},
    {L"艺术家",
     L"Artist"},
    {L"专辑",
     L"Album"},
    {L"比特率",
     L"Bit rate"},
    {L"采样率",
     L"Sample rate"},
    {L"作者",
     L"Author"},
    {L"页数",
     L"Pages"},
};

// Messages with variable parts, tried in this order after the known messages. "{n}" stands for a
// count (digits and commas), "{}" for any text.
constexpr MessagePair kTemplates[] = {
    {L"已索引 {n} 项，正在重建…", L"{n} items indexed, rebuilding…"},
    {L"已索引 {n} 项", L"{n} items indexed"},
    {L"已加载 {n} 项", L"{n} items loaded"},
    {L"正在索引 {} 项", L"Indexing {} items"},
    {L"{}: 的变更跟踪失效，正在重建索引…", L"Change tracking for {}: was lost, rebuilding the index…"},
    {L"正在重建 {} 的索引…", L"Rebuilding the index for {}…"},
    {L"{} 的索引已重建完成", L"Index for {} rebuilt"},
    {L"{} 的变更跟踪暂不可用，稍后重试", L"Change tracking for {} is unavailable, retrying later"},
    {L"保存索引配置失败（{n}）：{}", L"Could not save the index configuration ({n}): {}"},
    {L"保存索引配置失败（{n}）", L"Could not save the index configuration ({n})"},
    {L"无法创建索引目录（{n}）：{}", L"Could not create the index folder ({n}): {}"},
    {L"无法创建索引目录（{n}）", L"Could not create the index folder ({n})"},
    {L"无法启动 quorl_shell.exe（错误 {n}）", L"Could not start quorl_shell.exe (error {n})"},
    {L"错误 {n}：{}", L"Error {n}: {}"},
    {L"错误 {n}", L"Error {n}"},
    {L"{n} 项", L"{n} items"},
};

// Only this exact spelling demands a count; any other text in braces is taken as a placeholder for
// arbitrary text.
constexpr std::wstring_view kNumberPlaceholder = L"{n}";

// Accepts "1234" and "1,234" and refuses "1.5", "-5" and the empty text. Where the commas stand is
// not checked, because the text is passed on and not converted to a number.
bool IsCount(std::wstring_view text) {
    if (text.empty()) return false;
    for (wchar_t c : text) {
        if (!((c >= L'0' && c <= L'9') || c == L',')) return false;
    }
    return true;
}

// The parts are views into message, so they are valid only as long as its characters are. Empty
// parts are kept, also at either end, so joining the parts with the separator gives back the same
// message; the result always has at least one part.
std::vector<std::wstring_view> SplitParts(std::wstring_view message) {
    std::vector<std::wstring_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = message.find(kMessagePartSeparator, start);
        if (at == std::wstring_view::npos) {
            parts.push_back(message.substr(start));
            return parts;
        }
        parts.push_back(message.substr(start, at - start));
        start = at + kMessagePartSeparator.size();
    }
}

}  // namespace

// The span covers a constant array that lives as long as the program, and its order is the order
// in which TranslatePhrase tries the entries.
std::span<const MessagePair> MessageTable() { return kMessages; }
std::span<const MessagePair> MessageTemplateTable() { return kTemplates; }

// Cuts a pattern into the fixed text around its placeholders. There is always one piece more than
// there are placeholders, and pieces may be empty: "{n} 项" gives "" and " 项". MatchMessageTemplate
// relies on this for front(), back() and pieces[i + 1]. The pieces are views, so the pattern text
// must outlive the result.
MessageTemplate ParseMessageTemplate(std::wstring_view message_template) {
    MessageTemplate parsed;
    size_t piece_start = 0;
    while (true) {
        const size_t open = message_template.find(L'{', piece_start);
        // An opening brace that was not found is passed on as npos, so one test handles both a
        // missing and an unclosed brace.
        const size_t close = open == std::wstring_view::npos ? open : message_template.find(L'}', open + 1);
        if (close == std::wstring_view::npos) {
            // No further placeholder, or an unclosed "{": the rest is the last piece.
            parsed.pieces.push_back(message_template.substr(piece_start));
            return parsed;
        }
        parsed.pieces.push_back(message_template.substr(piece_start, open - piece_start));
        const std::wstring_view placeholder = message_template.substr(open, close - open + 1);
        parsed.placeholders.push_back(placeholder == kNumberPlaceholder ? PlaceholderKind::kNumber
                                                                        : PlaceholderKind::kAny);
        piece_start = close + 1;
    }
}

// Checks the fixed text at both ends first, then walks the placeholders from left to right. With
// "错误 {n}：{}" and "错误 5：abc" the first piece ends at 3, the "：" is found at 4 and gives the
// capture "5", and the last placeholder takes "abc" from 5 to the end. Returns one capture per
// placeholder, in pattern order, or nothing.
std::optional<std::vector<std::wstring>> MatchMessageTemplate(std::wstring_view message_template,
                                                              std::wstring_view message) {
    const MessageTemplate parsed = ParseMessageTemplate(message_template);
    // Plain text without placeholders is not a pattern; such messages are compared whole in
    // TranslatePhrase.
    if (parsed.placeholders.empty()) return std::nullopt;
    const std::wstring_view first = parsed.pieces.front();
    const std::wstring_view last = parsed.pieces.back();
    // Keeps the opening and closing pieces from claiming the same characters, and keeps the
    // subtraction below from wrapping on a short message.
    if (message.size() < first.size() + last.size()) return std::nullopt;
    if (message.substr(0, first.size()) != first) return std::nullopt;
    if (message.substr(message.size() - last.size()) != last) return std::nullopt;

    // The closing piece begins here, and no capture may reach past this point.
    const size_t last_start = message.size() - last.size();
    std::vector<std::wstring> captures;
    size_t pos = first.size();
    for (size_t i = 0; i < parsed.placeholders.size(); ++i) {
        size_t end;
        size_t next_pos;
        if (i + 1 < parsed.placeholders.size()) {
            // Searching from one unit past the start makes every capture at least one unit long.
            const std::wstring_view next_piece = parsed.pieces[i + 1];
            if (pos + 1 > message.size()) return std::nullopt;
            end = message.find(next_piece, pos + 1);
            // A piece found beyond last_start would lie inside the closing text, which has already
            // been matched.
            if (end == std::wstring_view::npos || end > last_start) return std::nullopt;
            next_pos = end + next_piece.size();
        } else {
            // The last placeholder takes everything up to the closing piece and must not be empty
            // either: " 项" alone does not match "{n} 项".
            if (pos >= last_start) return std::nullopt;
            end = last_start;
            next_pos = end;
        }
        std::wstring_view capture = message.substr(pos, end - pos);
        // This keeps the number patterns narrow: "错误 {n}" does not accept "错误 5：abc", because
        // "5：abc" is not a count.
        if (parsed.placeholders[i] == PlaceholderKind::kNumber && !IsCount(capture)) return std::nullopt;
        // Captures are copied into strings of their own, so they do not depend on the message
        // staying alive.
        captures.emplace_back(capture);
        pos = next_pos;
    }
    return captures;
}

// Fills placeholders by position and ignores their kind: "Error {n}: {}" with "5" and "abc" gives
// "Error 5: abc". Only the pattern is scanned for braces, so a captured path that contains braces
// is inserted unchanged.
std::wstring FillMessageTemplate(std::wstring_view message_template, const std::vector<std::wstring>& captures) {
    std::wstring out;
    size_t next_capture = 0;
    size_t pos = 0;
    while (pos < message_template.size()) {
        const size_t open = message_template.find(L'{', pos);
        const size_t close = open == std::wstring_view::npos ? open : message_template.find(L'}', open + 1);
        if (close == std::wstring_view::npos) {
            // Without a complete placeholder ahead, the rest is copied as it stands, an unclosed
            // brace included, in line with how ParseMessageTemplate reads it.
            out.append(message_template.substr(pos));
            break;
        }
        out.append(message_template.substr(pos, open - pos));
        // When the captures run out, the placeholder disappears from the text instead of showing
        // its braces.
        if (next_capture < captures.size()) out += captures[next_capture];
        ++next_capture;
        pos = close + 1;
    }
    return out;
}

// The tables hold no Traditional column; that text is made from the Chinese side on each call.
// Simplified needs no case here, since TranslateChineseMessage returns before any lookup in that
// language.
std::wstring PickMessageText(const MessagePair& pair, bool traditional) {
    return traditional ? LocalizeChineseText(pair.chinese) : std::wstring(pair.english);
}

// An empty result means that no entry fits, which lets the callers choose their own fallback.
std::optional<std::wstring> TranslatePhrase(std::wstring_view text, bool traditional) {
    for (const MessagePair& pair : kMessages) {
        // The comparison is exact, so a phrase with an extra blank or a different ending goes on
        // to the patterns.
        if (text == pair.chinese) return PickMessageText(pair, traditional);
    }
    // The first pattern that fits wins. "{}" accepts any text that is not empty, so a new pattern
    // with little fixed text can take messages meant for entries after it.
    for (const MessagePair& pair : kTemplates) {
        if (auto captures = MatchMessageTemplate(pair.chinese, text)) {
            // The pattern is put into the target language before the captures go in, so a file
            // path or drive name keeps its own characters and is not converted along with the
            // sentence.
            return FillMessageTemplate(PickMessageText(pair, traditional), *captures);
        }
    }
    return std::nullopt;
}

std::wstring TranslateMessagePart(std::wstring_view part, bool traditional) {
    // Parts without Chinese, such as a plain number, need no lookup and are copied.
    if (!ContainsChinese(part)) return std::wstring(part);
    if (auto translated = TranslatePhrase(part, traditional)) return std::move(*translated);
    // An unknown part can still be converted to Traditional characters. For English there is
    // nothing to derive it from, so the Chinese text is shown as it came.
    if (traditional) return LocalizeChineseText(part);
    return std::wstring(part);
}

bool IsTranslatableMessage(std::wstring_view text) {
    // Only whether a translation exists matters here, so the cheaper English side is asked.
    if (!ContainsChinese(text)) return true;
    // The whole text is asked before its parts, in the same order as in TranslateChineseMessage,
    // so that both agree on a phrase that contains the separator itself.
    if (TranslatePhrase(text, false)) return true;
    for (std::wstring_view part : SplitParts(text)) {
        // A single unknown Chinese part makes the answer false, while parts without Chinese do not
        // count against it.
        if (ContainsChinese(part) && !TranslatePhrase(part, false)) return false;
    }
    return true;
}

std::wstring TranslateChineseMessage(std::wstring_view message) {
    const UiLanguage language = CurrentUiLanguage();
    // The tables are keyed by Simplified Chinese, so in that language the message is already the
    // wanted text.
    if (language == UiLanguage::kZhCn || !ContainsChinese(message)) return std::wstring(message);
    // Every language that reaches this line and is not Traditional Chinese gets the English side.
    const bool traditional = language == UiLanguage::kZhTw;
    // Tried before splitting, because a known phrase may contain the separator and its pieces
    // would not be found one by one.
    if (auto whole = TranslatePhrase(message, traditional)) return std::move(*whole);
    std::wstring out;
    bool first = true;
    for (std::wstring_view part : SplitParts(message)) {
        // The separator goes in front of each part but the first, which restores exactly the
        // separators that SplitParts removed, also around empty parts.
        if (!first) out += kMessagePartSeparator;
        first = false;
        out += TranslateMessagePart(part, traditional);
    }
    return out;
}

// Translates only the text before the detail separator; the detail behind it is passed on
// untouched.
std::wstring TranslateMessageHead(std::wstring_view message) {
    const size_t at = message.find(kMessageDetailSeparator);
    // When the separator is missing, at is npos and the head is the whole message.
    const std::wstring_view head = message.substr(0, at);
    // The check covers the whole head, so one unknown part keeps all of it in the original
    // Chinese. Calling TranslateChineseMessage without it could give a head that is half English
    // and half Chinese.
    std::wstring out = IsTranslatableMessage(head) ? TranslateChineseMessage(head) : std::wstring(head);
    // The tail starts at the separator itself, so the separator must not be added again.
    if (at != std::wstring_view::npos) out.append(message.substr(at));
    return out;
}

}  // namespace quorl::ui
