/*
 * Merges four groups of Simplified-to-Traditional phrase rows into one sorted constant table while
 * the program is compiled. BuildSortedTable copies the groups, measures each Simplified text and
 * sorts the rows, so nothing has to run at startup before a lookup. A static_assert then walks the
 * result and stops the build if two rows share a Simplified text, even when they come from
 * different groups. PhraseTable hands out the merged rows, which the binary search and the phrase
 * index in core/chinese_text.cpp read, while the group accessors expose the rows as written.
 */
#include "core/chinese_phrases.h"

#include "core/chinese_text.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

namespace quorl::ui {
namespace {

// Taiwan terminology for words of at most six characters, where a character-by-character
// conversion would give the mainland word in Traditional characters.
constexpr PhraseSource kTaiwanTerms[] = {
    {L"上一帧", L"上一個影格"}, {L"上一级", L"上一層"}, {L"下一帧", L"下一個影格"}, {L"不支持", L"不支援"},
    {L"丢失", L"遺失"}, {L"二进制", L"二進位"}, {L"亚克力", L"壓克力"}, {L"仍可搜索", L"仍可搜尋"},
    {L"从托盘退出", L"從系統匣結束"}, {L"代码", L"程式碼"}, {L"代码与文本", L"程式碼與文字"}, {L"任务栏", L"工作列"},
    {L"优化", L"最佳化"}, {L"保存", L"儲存"}, {L"信息", L"資訊"}, {L"倒序", L"遞減"},
    {L"光盘", L"光碟"}, {L"全局", L"全域"}, {L"全盘", L"全磁碟"}, {L"共享", L"共用"},
    {L"关键词", L"關鍵字"}, {L"兼容", L"相容"}, {L"兼容性", L"相容性"}, {L"内存", L"記憶體"},
    {L"凭据", L"憑證"}, {L"分区", L"區段"}, {L"分屏", L"分割畫面"}, {L"分辨率", L"解析度"},
    {L"列表", L"清單"}, {L"创建", L"建立"}, {L"剪切", L"剪下"}, {L"剪贴板", L"剪貼簿"},
    {L"加载", L"載入"}, {L"加载中", L"載入中"}, {L"匹配", L"符合"}, {L"十六进制", L"十六進位"},
    {L"升序", L"遞增"}, {L"单元格", L"儲存格"}, {L"单击", L"按一下"}, {L"卷标识", L"磁碟區識別碼"},
    {L"卸载", L"解除安裝"}, {L"压缩包", L"壓縮檔"}, {L"双击", L"按兩下"}, {L"反选", L"反向選取"},
    {L"只改扩展", L"只改副檔名"}, {L"只读", L"唯讀"}, {L"右键菜单", L"右鍵選單"}, {L"同盘", L"同磁碟"},
    {L"后台", L"背景"}, {L"启动", L"啟動"}, {L"呼出", L"叫出"}, {L"回收站", L"資源回收筒"},
    {L"回收站卷", L"資源回收筒磁碟區"}, {L"图像", L"影像"}, {L"图像扩展", L"影像延伸模組"}, {L"图标", L"圖示"},
    {L"地址栏", L"網址列"}, {L"壁纸", L"桌布"}, {L"复制", L"複製"}, {L"复选框", L"核取方塊"},
    {L"大小列", L"大小欄"}, {L"字体", L"字型"}, {L"字符", L"字元"}, {L"字符串", L"字串"},
    {L"存为新标签", L"存為新標籤"}, {L"安装包", L"安裝檔"}, {L"安装程序", L"安裝程式"}, {L"实时", L"即時"},
    {L"实时更新", L"即時更新"}, {L"实时监视", L"即時監視"}, {L"对话框", L"對話方塊"}, {L"导入", L"匯入"},
    {L"导入的标签", L"匯入的標籤"}, {L"导出", L"匯出"}, {L"导航", L"導覽"}, {L"屏幕", L"螢幕"},
    {L"崩溃", L"當機"}, {L"嵌套层级过深", L"巢狀層級過深"}, {L"工具栏", L"工具列"}, {L"布局", L"版面配置"},
    {L"帧时", L"影格時間"}, {L"帧率", L"畫面播放速率"}, {L"平铺", L"並排"}, {L"应用", L"套用"},
    {L"应用于", L"套用於"}, {L"应用到", L"套用到"}, {L"应用打开", L"應用程式開啟"}, {L"应用程序", L"應用程式"},
    {L"异步", L"非同步"}, {L"当前", L"目前"}, {L"录入", L"錄製"}, {L"快捷方式", L"捷徑"},
    {L"快捷键", L"快速鍵"}, {L"快速访问", L"快速存取"}, {L"性能", L"效能"}, {L"所有者", L"擁有者"},
    {L"打印", L"列印"}, {L"打开", L"開啟"}, {L"托盘图标", L"托盤圖示"}, {L"扩展", L"擴充"},
    {L"扩展名", L"副檔名"}, {L"批注", L"註解"}, {L"批量", L"批次"}, {L"批量重命名", L"批次重新命名"},
    {L"拍摄时间", L"拍攝日期"}, {L"拒绝访问", L"拒絕存取"}, {L"拖动", L"拖曳"}, {L"提取", L"擷取"},
    {L"搜索", L"搜尋"}, {L"撤销", L"復原"}, {L"操作层未启动", L"操作層未啟動"}, {L"操作系统", L"作業系統"},
    {L"支持", L"支援"}, {L"支持的格式", L"支援的格式"}, {L"数据", L"資料"}, {L"数据库", L"資料庫"},
    {L"文件", L"檔案"}, {L"文件名", L"檔名"}, {L"文件夹", L"資料夾"}, {L"文件夹和磁盘", L"資料夾和磁碟"},
    {L"文件意外结束", L"檔案意外結束"}, {L"文件操作失败", L"檔案操作失敗"}, {L"文本", L"文字"}, {L"文本文档", L"文字文件"},
    {L"文档", L"文件"}, {L"新建", L"新增"}, {L"新建失败", L"新增失敗"}, {L"新建文件夹", L"新增資料夾"},
    {L"新建文本文档", L"新增文字文件"}, {L"新标签", L"新分頁"}, {L"新标签页", L"新分頁"}, {L"无效的卷标识", L"無效的磁碟區識別碼"},
    {L"无法访问", L"無法存取"}, {L"映射", L"對映"}, {L"更新日志", L"更新日誌"}, {L"更新源", L"更新來源"},
    {L"最后访问", L"上次存取"}, {L"服务器", L"伺服器"}, {L"服务器离线", L"伺服器離線"}, {L"未响应", L"沒有回應"},
    {L"本周", L"本週"}, {L"本地", L"本機"}, {L"本地磁盘", L"本機磁碟"}, {L"构建", L"組建"},
    {L"标签页", L"分頁"}, {L"标题栏", L"標題列"}, {L"校验", L"驗證"}, {L"检测", L"偵測"},
    {L"此电脑", L"本機"}, {L"比特率", L"位元速率"}, {L"注册", L"註冊"}, {L"注释", L"註解"},
    {L"注释没有结束", L"註解沒有結束"}, {L"清空回收站", L"清空資源回收筒"}, {L"源码", L"原始碼"}, {L"滚动条", L"捲軸"},
    {L"点托盘图标", L"點系統匣圖示"}, {L"状态栏", L"狀態列"}, {L"生成", L"產生"}, {L"用户", L"使用者"},
    {L"用户界面", L"使用者介面"}, {L"界面", L"介面"}, {L"登录", L"登入"}, {L"码率", L"位元速率"},
    {L"硬件", L"硬體"}, {L"硬盘", L"硬碟"}, {L"磁盘", L"磁碟"}, {L"禁用", L"停用"},
    {L"移动硬盘", L"行動硬碟"}, {L"移动磁盘", L"卸除式磁碟"}, {L"程序", L"程式"}, {L"窗口", L"視窗"},
    {L"粘贴", L"貼上"}, {L"系统扩展", L"系統延伸模組"}, {L"索引未连接", L"索引未連線"}, {L"纯文本", L"純文字"},
    {L"线程", L"執行緒"}, {L"终端", L"終端機"}, {L"缓存", L"快取"}, {L"缩到托盘", L"縮到系統匣"},
    {L"缩略图", L"縮圖"}, {L"网络", L"網路"}, {L"网络驱动器", L"網路磁碟機"}, {L"联机", L"連線"},
    {L"自定义", L"自訂"}, {L"艺术家", L"演出者"}, {L"获取", L"取得"}, {L"菜单", L"選單"},
    {L"表格与数据", L"表格與資料"}, {L"视图", L"檢視"}, {L"视频", L"影片"}, {L"视频扩展", L"視訊延伸模組"},
    {L"解压", L"解壓縮"}, {L"设置", L"設定"}, {L"访问", L"存取"}, {L"访问日期", L"存取日期"},
    {L"访问时间", L"存取時間"}, {L"识别", L"辨識"}, {L"诊断源", L"診斷來源"}, {L"详细信息", L"詳細資料"},
    {L"资源管理器", L"檔案總管"}, {L"跟踪", L"追蹤"}, {L"跨盘", L"跨磁碟"}, {L"跳转到", L"跳至"},
    {L"转义", L"跳脫"}, {L"转储", L"傾印"}, {L"转到", L"前往"}, {L"软件", L"軟體"},
    {L"这台电脑", L"這部電腦"}, {L"这周", L"這週"}, {L"进程", L"處理程序"}, {L"选中", L"選取"},
    {L"逐帧", L"逐格"}, {L"通配选择", L"萬用字元選擇"}, {L"配置", L"設定"}, {L"采样率", L"取樣率"},
    {L"重命名", L"重新命名"}, {L"重置", L"重設"}, {L"链接", L"連結"}, {L"错误代码", L"錯誤碼"},
    {L"降序", L"遞減"}, {L"隐藏到托盘", L"隱藏到系統匣"}, {L"音视频", L"影音"}, {L"音频", L"音訊"},
    {L"驱动器", L"磁碟機"}, {L"高分屏", L"高分割畫面"}, {L"高级", L"進階"}, {L"默认", L"預設"},
    {L"默认列", L"預設欄位"}, {L"默认应用", L"預設應用程式"}, {L"默认程序", L"預設程式"}, {L"鼠标", L"滑鼠"},
    {L"压缩为…", L"壓縮為…"}, {L"无法应用：", L"無法套用："}, {L"压缩包与镜像", L"壓縮檔與映像"}, {L"语法高亮", L"語法醒目提示"},
    {L"文件标签同步", L"檔案標籤同步"},
};

// Words of at most six characters that the program shows as whole literals; their Traditional form
// is the character conversion, but a row lets an inline pair find it without converting.
constexpr PhraseSource kCharacterEquivalentWords[] = {
    {L"删除", L"刪除"}, {L"下载", L"下載"}, {L"失败", L"失敗"}, {L"已暂停", L"已暫停"},
    {L"刚才", L"剛才"}, {L"离线", L"離線"}, {L"已就绪", L"已就緒"}, {L"索引失败", L"索引失敗"},
    {L"正在监视", L"正在監視"}, {L"分片清单损坏", L"分片清單損壞"}, {L"等待扫描", L"等待掃描"}, {L"等待重新扫描", L"等待重新掃描"},
    {L"正在扫描", L"正在掃描"}, {L"同步失败", L"同步失敗"}, {L"名称无效", L"名稱無效"}, {L"还原失败", L"還原失敗"},
    {L"相机", L"相機"}, {L"时长", L"時長"}, {L"编码格式", L"編碼格式"}, {L"标题", L"標題"},
    {L"专辑", L"專輯"}, {L"页数", L"頁數"}, {L"图片", L"圖片"},
};

// Whole literals and fragments of the program's texts with their complete zh-TW form. They write
// 為 and 啟 (the character table gives 爲 and 啓) and use the Taiwan terms above.
constexpr PhraseSource kLiterals[] = {
    {L"诊断源目录或目标目录不可用，或包含重解析点。", L"診斷來源目錄或目標目錄不可用，或包含重解析點。"},
    {L"诊断导出目标必须为空目录。", L"診斷匯出目標必須為空目錄。"},
    {L"无法写入诊断清单。", L"無法寫入診斷清單。"},
    {L"部分诊断文件未能导出；详情见目标目录中的 diagnostics-manifest.json。", L"部分診斷檔案未能匯出；詳情見目標目錄中的 diagnostics-manifest.json。"},
    {L"部分诊断文件无法删除。", L"部分診斷檔案無法刪除。"},
    {L"诊断包未完整生成，已导出的文件仍保留在所选文件夹。", L"診斷包未完整產生，已匯出的檔案仍保留在所選資料夾。"},
    {L"请选择空文件夹保存诊断包。", L"請選擇空資料夾儲存診斷包。"},
    {L"请选择独立的索引文件夹，不能与原位置互相包含，也不能使用链接目录。选择磁盘根目录时会自动使用其中的 Index 文件夹。", L"請選擇獨立的索引資料夾，不能與原位置互相包含，也不能使用連結目錄。選擇磁碟根目錄時會自動使用其中的 Index 資料夾。"},
    {L"正在等待索引服务…", L"正在等待索引服務…"},
    {L"索引进程版本过旧，请重启 Quorl 和索引服务以启用实时搜索", L"索引處理程序版本過舊，請重新啟動 Quorl 和索引服務以啟用即時搜尋"},
    {L"索引连接已断开，正在重新连接…", L"索引連線已斷開，正在重新連線…"},
    {L"已取消索引迁移，原位置保持不变。", L"已取消索引遷移，原位置保持不變。"},
    {L"另一项索引设置正在处理，请完成后重试。", L"另一項索引設定正在處理，請完成後重試。"},
    {L"目标磁盘空间不足，索引未迁移。请释放空间后重试。", L"目標磁碟空間不足，索引未遷移。請釋放空間後重試。"},
    {L"目标位置已有另一份索引。请选择空目录，避免覆盖已有数据。", L"目標位置已有另一份索引。請選擇空目錄，避免覆蓋已有資料。"},
    {L"索引已切换到新位置，但部分旧文件被占用，未能清理。新索引可以正常使用。", L"索引已切換到新位置，但部分舊檔案被佔用，未能清理。新索引可以正常使用。"},
    {L"索引服务未能恢复。原索引文件已保留，请重新启动索引服务后重试。", L"索引服務未能恢復。原索引檔案已保留，請重新啟動索引服務後重試。"},
    {L"索引迁移未完成，原索引已保留。请检查目标目录的权限和磁盘连接后重试。", L"索引遷移未完成，原索引已保留。請檢查目標目錄的權限和磁碟連線後重試。"},
    {L"无法定位 ProgramData 索引目录", L"無法定位 ProgramData 索引目錄"},
    {L"无法读取索引配置", L"無法讀取索引設定"},
    {L"索引配置为空或损坏", L"索引設定為空或損壞"},
    {L"保存索引配置失败", L"儲存索引設定失敗"},
    {L"索引路径不能为空", L"索引路徑不能為空"},
    {L"无法创建索引目录", L"無法建立索引目錄"},
    {L"排除项必须是本地文件夹路径", L"排除項必須是本機資料夾路徑"},
    {L"索引配置已更改，准备重建…", L"索引設定已更改，準備重建…"},
    {L"无法读取该磁盘的文件变更记录", L"無法讀取該磁碟的檔案變更記錄"},
    {L"索引更新暂时无法保存，正在等待重试；请检查磁盘空间和权限", L"索引更新暫時無法儲存，正在等待重試；請檢查磁碟空間和權限"},
    {L"索引可用，但保存失败，请检查索引目录权限及磁盘空间", L"索引可用，但儲存失敗，請檢查索引目錄權限及磁碟空間"},
    {L"索引正在后台建立…", L"索引正在背景建立…"},
    {L"部分磁盘未实时更新", L"部分磁碟未即時更新"},
    {L"索引迁移失败：请使用不含旧索引的独立目录，检查路径、权限及剩余空间。原索引已保留。", L"索引遷移失敗：請使用不含舊索引的獨立目錄，檢查路徑、權限及剩餘空間。原索引已保留。"},
    {L"旧索引清理记录无效，文件已保留。", L"舊索引清理記錄無效，檔案已保留。"},
    {L"新索引已迁移，但部分旧索引文件无法清理。", L"新索引已遷移，但部分舊索引檔案無法清理。"},
    {L"新索引已迁移，但部分旧索引文件或空目录无法清理。", L"新索引已遷移，但部分舊索引檔案或空目錄無法清理。"},
    {L"无法读取分片清单", L"無法讀取分片清單"},
    {L"分片清单参数无效", L"分片清單參數無效"},
    {L"无法创建分片清单临时文件", L"無法建立分片清單暫存檔案"},
    {L"无法发布分片清单", L"無法發布分片清單"},
    {L"没有可用的 V9 分片", L"沒有可用的 V9 分片"},
    {L"V9 base 校验失败", L"V9 base 驗證失敗"},
    {L"无法发布 V9 base", L"無法發布 V9 base"},
    {L"网络索引未配置", L"網路索引未設定"},
    {L"网络索引代理运行中", L"網路索引代理程式執行中"},
    {L"无法定位当前用户配置目录", L"無法定位目前使用者設定目錄"},
    {L"网络索引配置不是有效的 UTF-8 文件", L"網路索引設定不是有效的 UTF-8 檔案"},
    {L"网络索引配置已损坏", L"網路索引設定已損壞"},
    {L"无法将网络索引配置编码为 UTF-8", L"無法將網路索引設定編碼為 UTF-8"},
    {L"等待服务器校验", L"等待伺服器驗證"},
    {L"请选择服务器共享中的文件夹（UNC 路径）", L"請選擇伺服器共用中的資料夾（UNC 路徑）"},
    {L"正在扫描服务器文件夹", L"正在掃描伺服器資料夾"},
    {L"继续使用旧索引", L"繼續使用舊索引"},
    {L"没有权限在此位置新建", L"沒有權限在此位置新增"},
    {L"目标文件夹不存在", L"目標資料夾不存在"},
    {L"已存在同名项目", L"已存在同名項目"},
    {L"无法确定回收站卷", L"無法確定資源回收筒磁碟區"},
    {L"无法确定当前用户的回收站", L"無法確定目前使用者的資源回收筒"},
    {L"无法打开当前用户的回收站", L"無法開啟目前使用者的資源回收筒"},
    {L"还原目标已存在", L"還原目標已存在"},
    {L"回收站中未找到该项", L"資源回收筒中未找到該項"},
    {L"部分项目未能还原", L"部分項目未能還原"},
    {L"找不到 quorl_shell.exe（需与 Quorl 放在同一目录）", L"找不到 quorl_shell.exe（需與 Quorl 放在同一目錄）"},
    {L"quorl_shell.exe 启动后立即退出", L"quorl_shell.exe 啟動後立即結束"},
    {L"quorl_shell.exe 未响应管道", L"quorl_shell.exe 沒有回應管道"},
    {L" %zu 项", L" %zu 項"},
    {L" · 已暂停", L" · 已暫停"},
    {L" 字节)", L" 位元組)"},
    {L" 分钟前", L" 分鐘前"},
    {L" 小时前", L" 小時前"},
    {L"。详情：%LOCALAPPDATA%\\Quorl\\logs\\integration.log。", L"。詳情：%LOCALAPPDATA%\\Quorl\\logs\\integration.log。"},
    {L"你的选择未能保存，重启后可能会恢复。", L"你的選擇未能儲存，重新啟動後可能會還原。"},
    {L"HEIF 图像扩展", L"HEIF 影像延伸模組"},
    {L"HEIC / HEIF 照片（iPhone 常用）", L"HEIC / HEIF 相片（iPhone 常用）"},
    {L"HEVC 视频扩展", L"HEVC 視訊延伸模組"},
    {L"HEVC (H.265) 视频，以及 HEIC 照片的解码", L"HEVC (H.265) 視訊，以及 HEIC 相片的解碼"},
    {L"AV1 视频扩展", L"AV1 視訊延伸模組"},
    {L"AVIF 图片和 AV1 视频", L"AVIF 圖片和 AV1 視訊"},
    {L"WebP 图像扩展", L"WebP 影像延伸模組"},
    {L"WebP 图片和动图", L"WebP 圖片和動畫"},
    {L"RAW 相机照片", L"RAW 相機相片"},
    {L"动图受预览限额限制；TIFF 可翻页；SVG 不支持的内容显示源码；图像增强包补充格式支持", L"動畫受預覽限額限制；TIFF 可翻頁；SVG 不支援的內容顯示原始碼；影像增強套件補充格式支援"},
    {L"由系统解码器播放；媒体增强包或已有 FFmpeg 补充解码支持", L"由系統解碼器播放；媒體增強套件或已有 FFmpeg 補充解碼支援"},
    {L"优先使用系统解码；RAW 增强包补充支持，列表只读取内嵌预览，兼容性取决于相机型号", L"優先使用系統解碼；RAW 增強套件補充支援，清單只讀取內嵌預覽，相容性取決於相機型號"},
    {L"PDF 分页显示；DOCX 为正文阅读转换，非原版排版；EPUB 保留无法读取的章节及原因", L"PDF 分頁顯示；DOCX 為正文閱讀轉換，非原版排版；EPUB 保留無法讀取的章節及原因"},
    {L"CSV / TSV 为表格；XLSX / XLSM 按需读取所选工作表；JSON / XML 为树", L"CSV / TSV 為表格；XLSX / XLSM 按需讀取所選工作表；JSON / XML 為樹"},
    {L"内置读取优先；7-Zip 增强包补充格式支持；加密、分卷缺失或读取不完整时明确提示", L"內建讀取優先；7-Zip 增強套件補充格式支援；加密、分卷缺失或讀取不完整時明確提示"},
    {L"显示样张，无需安装", L"顯示樣張，無需安裝"},
    {L"文件标签元数据同步尚未完成；待重试。", L"檔案標籤後設資料同步尚未完成；待重試。"},
};

// Single characters, shown alone as colour or tree names; conversion skips rows of length 1, so
// these only ever match a whole text.
constexpr PhraseSource kSingleCharacters[] = {
    {L"无", L"無"}, {L"树", L"樹"}, {L"红", L"紅"}, {L"绿", L"綠"}, {L"蓝", L"藍"}, {L"黄", L"黃"},
};

// Sizes the merged array exactly, so this sum and the group list in BuildSortedTable must name the
// same arrays. A group listed there but not counted here makes rows[n++] run past the end, which a
// constant evaluation rejects. A group counted here but not copied there leaves default rows with
// a null simplified pointer, and BuildPhraseIndex reads simplified[0] of each row.
constexpr size_t kPhraseCount =
    std::size(kTaiwanTerms) + std::size(kCharacterEquivalentWords) + std::size(kLiterals) + std::size(kSingleCharacters);

// Counts wchar_t units up to the terminator, without including it, in a loop the compiler can
// evaluate: L"上一帧" gives 3 and L"文件" gives 2. The pointer must not be null. A NUL inside a literal
// would end the count early, and the sort and the lookups would then see just the part before it.
constexpr uint32_t TextLength(const wchar_t* text) {
    uint32_t n = 0;
    while (text[n] != L'\0') ++n;
    return n;
}

// Rebuilds the view from the stored length instead of scanning for the terminator again. Sorting
// and the duplicate check both compare through this view, so they judge a row by the same units. A
// default row gives an empty view, which is valid although its pointer is null.
constexpr std::wstring_view SimplifiedOf(const TraditionalPhrase& row) { return {row.simplified, row.length}; }

// Runs at compile time to initialise kPhraseTable. The order of the groups, and of the rows inside
// them, has no effect on the result, because the sort decides the final position; a new row can
// therefore go anywhere in its group. The strings are not copied: the rows point at the literals,
// which exist for the whole run of the program.
constexpr std::array<TraditionalPhrase, kPhraseCount> BuildSortedTable() {
    // The value initialisation gives the array a defined state before it is filled; the loops
    // below then overwrite it from index 0 upwards.
    std::array<TraditionalPhrase, kPhraseCount> rows{};
    size_t n = 0;
    for (std::span<const PhraseSource> group : {std::span<const PhraseSource>(kTaiwanTerms),
                                                std::span<const PhraseSource>(kCharacterEquivalentWords),
                                                std::span<const PhraseSource>(kLiterals),
                                                std::span<const PhraseSource>(kSingleCharacters)}) {
        for (const PhraseSource& source : group) {
            // n runs on across the groups, so the second group starts right behind the last row of
            // the first. The length is measured once here and stored, which spares the later
            // comparisons and the conversion loop from measuring it again.
            rows[n++] = TraditionalPhrase{source.simplified, TextLength(source.simplified), source.traditional};
        }
    }
    // Orders rows by their Simplified units, not by any dictionary order. For example 文件 comes
    // before 文件名 because the two common units are equal and 2 < 3; 文件名 comes before 文件夹 because 名
    // (U+540D) is below 夹 (U+5939); and 文本 follows them because 本 (U+672C) is above 件 (U+4EF6).
    // std::sort does not keep the order of equal rows, which does not matter here since equal
    // Simplified texts are refused below.
    std::sort(rows.begin(), rows.end(), [](const TraditionalPhrase& a, const TraditionalPhrase& b) {
        return PhraseTextLess(SimplifiedOf(a), SimplifiedOf(b));
    });
    return rows;
}

// Being constexpr, the table is part of the program's constant data and does not depend on the
// initialisation order of other source files, so even a static initialiser elsewhere may look up a
// phrase.
constexpr std::array<TraditionalPhrase, kPhraseCount> kPhraseTable = BuildSortedTable();

// Comparing neighbours is enough, since the order is transitive: if each row is below the next, no
// two rows anywhere can be equal. An array of one row has no neighbours to compare and passes.
constexpr bool IsStrictlyAscending(const std::array<TraditionalPhrase, kPhraseCount>& rows) {
    for (size_t i = 1; i < rows.size(); ++i) {
        // PhraseTextLess is false for equal texts, so a duplicate fails here just as a wrong order
        // would. After the sort equal texts stand side by side, so a wrong order cannot occur and
        // a failure means a duplicate.
        if (!PhraseTextLess(SimplifiedOf(rows[i - 1]), SimplifiedOf(rows[i]))) return false;
    }
    return true;
}
// Guards the lookups against an ambiguous key. If 下载 were also added to kTaiwanTerms, two rows
// with that text would adjoin, and which Traditional form a binary search returned would depend on
// how the sort happened to place them. The remedy is to keep one of the two rows, whichever group
// it belongs to.
static_assert(IsStrictlyAscending(kPhraseTable), "two phrase rows have the same Simplified text");

}  // namespace

// Returns a view of the one static table, not a copy. BuildPhraseIndex stores the addresses of
// these rows for the rest of the run, so the storage behind the span has to stay where it is.
std::span<const TraditionalPhrase> PhraseTable() { return kPhraseTable; }

// The group accessors return rows in source order, which is not the PhraseTextLess order, so a
// binary search needs PhraseTable instead.
std::span<const PhraseSource> TaiwanTermPhrases() { return kTaiwanTerms; }
std::span<const PhraseSource> CharacterEquivalentPhrases() { return kCharacterEquivalentWords; }
// The keys are matched unit for unit, so leading spaces and format specifiers belong to them. The
// row for " %zu 项" matches the format text itself, not " 12 项" with the number filled in, and its
// Traditional side has to carry the same specifier.
std::span<const PhraseSource> LiteralPhrases() { return kLiterals; }
// FindTraditionalPhrase can return these rows, but the position loop in ToTraditionalChinese
// passes over them, so the 无 in a longer text is left to longer phrases or the character table.
std::span<const PhraseSource> SingleCharacterPhrases() { return kSingleCharacters; }

}  // namespace quorl::ui
