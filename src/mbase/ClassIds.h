// Class ids of the foundation library, answered through Object::instanceof; unique only within this package.
#pragma once

constexpr int OID_OBJECT = 1;
constexpr int OID_STRING = 2;
constexpr int OID_INTEGER = 3;
constexpr int OID_FLOAT = 4;
constexpr int OID_DOUBLE = 5;
constexpr int OID_HASHTABLE = 6;
constexpr int OID_PROPERTIES = 7;
constexpr int OID_VECTOR = 8;
constexpr int OID_ENUMERATION = 9;
constexpr int OID_DATE = 11;
constexpr int OID_EXCEPTION = 20;
constexpr int OID_IOEXCEPTION = 21;
constexpr int OID_EOFEXCEPTION = 23;
// The thread face answers both 30 and OID_RUNNABLE.
constexpr int OID_THREAD = 30;
constexpr int OID_RUNNABLE = 31;
constexpr int OID_FILE = 42;
constexpr int OID_RANDOMACCESSFILE = 43;
constexpr int OID_INPUTSTREAM = 44;
// File input and file output streams share one number.
constexpr int OID_FILEINPUTSTREAM = 45;
constexpr int OID_FILEOUTPUTSTREAM = 45;
constexpr int OID_FILTERINPUTSTREAM = 46;
constexpr int OID_BUFFEREDINPUTSTREAM = 47;
constexpr int OID_DATAINPUTSTREAM = 48;
constexpr int OID_STRINGINPUTSTREAM = 49;
constexpr int OID_OUTPUTSTREAM = 50;
constexpr int OID_FILTEROUTPUTSTREAM = 51;
constexpr int OID_BUFFEREDOUTPUTSTREAM = 52;
constexpr int OID_DATAOUTPUTSTREAM = 53;
constexpr int OID_PRINTSTREAM = 54;
constexpr int OID_PUSHBACKINPUTSTREAM = 55;
constexpr int OID_INETADDRESS = 151;
constexpr int OID_UNKNOWNHOSTEXCEPTION = 154;
constexpr int OID_TRIGGER = 251;
constexpr int OID_TRIGGERCLIENT = 252;
constexpr int OID_MSGPIPECOMMAND = 254;
constexpr int OID_MSGPIPE = 255;
// Listener and ListenerSupport both answer this id.
constexpr int OID_LISTENER = 256;
constexpr int OID_MREQUEST = 260;
// The UI trigger client answers this id and OID_TRIGGERCLIENT.
constexpr int OID_UITRIGGERCLIENT = 264;
constexpr int OID_INFLATER = 350;
constexpr int OID_INFLATERINPUTSTREAM = 351;
constexpr int OID_ZIPEXCEPTION = 352;
constexpr int OID_DATAFORMATEXCEPTION = 353;
constexpr int OID_ZIPENTRY = 354;
constexpr int OID_ZIPFILE = 355;
constexpr int OID_DEFLATER = 356;
