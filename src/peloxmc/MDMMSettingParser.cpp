// Reads one "dmap[n]" settings line of the dynamic map manager into its fields.
#include "peloxmc/MDMMSettingParser.h"

#include "mbase/Integer.h"
#include "mbase/Log.h"

namespace {

// Splits the line at each "|" and lets a running field number decide what a token means, so
// position alone carries the meaning. parse clears the record first, which lets one parser object
// read line after line without values leaking from the line before. A refused line leaves the
// record cleared too, so a caller finds no half-read fields.
constexpr int LOG_ERROR = 4;

// In the order of the line. FIRST_LAYER and every number after it fall to the default case, so a
// new fixed field has to stand before it.
enum Field { NODE, MAP, NAME_MODE, ENABLED, VISIBLE, SECOND_FLAG, INTERVAL, FIRST_LAYER };

}  // namespace

void MDMMSettingParser::clear()
{
    nodeName.clear();
    mapName.clear();
    nameMode = 0;
    enabled = false;
    layersVisible = false;
    secondFlag = false;
    updateInterval = 0;
    layerCount = 0;
}

bool MDMMSettingParser::parse(const String& line)
{
    clear();
    int length = line.length();
    int field = NODE;
    // Fields by position, empty ones included: one empty field must not move the fields after it.
    for (int start = 0; start <= length; field++) {
        int bar = line.indexOf(u'|', start);
        int end = bar < 0 ? length : bar;
        String token = line.substring(start, end);
        // "a|" has length 2: after "a" start is 2, still within length, so a last empty token is
        // read. An empty line likewise gives one empty node field.
        start = end + 1;
        switch (field) {
        case NODE:
            if (!token.equalsIgnoreCase(u"node"))
                nodeName = token;
            break;
        case MAP:
            mapName = token;
            break;
        case NAME_MODE:
            nameMode = Integer::parseInt(token);
            break;
        case ENABLED:
            enabled = Integer::parseInt(token) == 1;
            break;
        case VISIBLE:
            layersVisible = Integer::parseInt(token) == 1;
            break;
        case SECOND_FLAG:
            secondFlag = Integer::parseInt(token) == 1;
            break;
        case INTERVAL:
            updateInterval = Integer::parseInt(token);
            if (updateInterval >= MAX_INTERVAL) {
                String text(u"MDMMSettingParser refuses update interval ");
                text.append(updateInterval).append(u" (below ").append(MAX_INTERVAL).append(u" s): ").append(line);
                Log::getLog()->log(text, LOG_ERROR);
                clear();
                return false;
            }
            break;
        default:
            if (token.trim().length() == 0)
                break;
            // The break leaves only the switch: reading goes on, and each further non-empty id is
            // logged and dropped.
            if (layerCount == MAX_LAYERS) {
                String text(u"MDMMSettingParser supports ");
                text.append(MAX_LAYERS).append(u"Layer");
                Log::getLog()->log(text, LOG_ERROR);
                break;
            }
            layerIds[layerCount++] = Integer::parseInt(token);
            break;
        }
        if (bar < 0)
            break;
    }
    return true;
}
