#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_read_dbgp into fuzz/corpus/.

Each seed is the target's 5-byte control header (see fuzz_read_dbgp.cpp)
followed by engine packets in wire form: captured Xdebug packets from
tests/data/xdebug and hand-made ones for what the captures lack.

    make_corpus.py [CAPTURE_DIR]
"""
import base64
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
CAPTURES = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE.parent / "tests" / "data" / "xdebug"
OUT = HERE / "corpus"

DECL = '<?xml version="1.0" encoding="iso-8859-1"?>\n'
NS = 'xmlns="urn:debugger_protocol_v1" xmlns:xdebug="https://xdebug.org/dbgp/xdebug"'


def header(use_source=False, local_setup=False, maps=0, nested_messages=False, sync=False,
           remote_peer=False, eval_first=False, chunks=(0, 0, 0, 0)):
    flags = (use_source | local_setup << 1 | maps << 2 | nested_messages << 4 | sync << 5
             | remote_peer << 6 | eval_first << 7)
    return bytes([flags, *chunks])


def packet(xml):
    data = (DECL + xml).encode("utf-8")
    return str(len(data)).encode() + b"\0" + data + b"\0"


def response(command, tid, body="", **attrs):
    extra = "".join(f' {k}="{v}"' for k, v in attrs.items())
    return packet(f'<response {NS} command="{command}" transaction_id="{tid}"{extra}>{body}</response>')


def b64(text):
    return base64.b64encode(text.encode("utf-8")).decode()


def capture(name):
    return (CAPTURES / name).read_bytes()


def error(code, text, apperr=None):
    a = f' apperr="{apperr}"' if apperr is not None else ""
    return f'<error code="{code}"{a}><message><![CDATA[{text}]]></message></error>'


def nested_properties(depth):
    """An array holding an object holding an array ... depth levels, no full names."""
    xml = '<property name="leaf" type="string" encoding="base64"><![CDATA[YWJj]]></property>'
    for level in range(depth):
        kind = "array" if level % 2 else "object"
        xml = f'<property name="{level}" type="{kind}" children="1" numchildren="1">{xml}</property>'
    return xml


STACK = (
    '<stack where="{main}" level="0" type="eval" filename="dbgp://1" lineno="1"></stack>'
    '<stack where="run" level="1" type="file" filename="file:///var/www/index.php" lineno="12"></stack>'
    '<xdebug:other/>'
    '<stack where="win" level="2" type="file" filename="file:///C:/www/a.php" lineno="3"></stack>'
    '<stack where="{main}" level="3" type="file" filename="file:///var/my%20site/a+b.php" lineno="40"></stack>'
)

BREAKPOINTS = (
    '<breakpoint type="line" filename="file:///var/www/index.php" lineno="12" state="enabled"'
    ' hit_count="0" hit_value="0" id="1"></breakpoint>'
    '<breakpoint type="conditional" filename="file:///var/www/b.php" lineno="5" state="temporary"'
    ' hit_count="2" hit_value="x" hit_condition="%" id="2"><expression><![CDATA[$a > 1]]></expression>'
    '</breakpoint>'
    '<breakpoint type="exception" exception="Error" state="disabled" id="3"></breakpoint>'
    '<breakpoint type="CALL" function="f" class="C" state="enabled" id="4"></breakpoint>'
    '<breakpoint type="watch" filename="dbgp://2" lineno="" id="5"><expression>$x</expression></breakpoint>'
)

CONTEXT = (
    '<property name="$arr" fullname="$arr" type="array" children="1" numchildren="2">'
    '<property name="0" type="int"><![CDATA[1]]></property>'
    '<property name="k" type="string" encoding="base64"><![CDATA[aMOpbGxv]]></property>'
    '</property>'
    '<property name="$o" fullname="$o" type="object" classname="C" children="1" numchildren="2">'
    '<property name="a" type="array" children="1" numchildren="1">'
    '<property name="1" type="int"><![CDATA[7]]></property></property>'
    '<property type="null"></property>'
    '</property>'
    '<property name="$t" type="string" children="1"><![CDATA[text first]]><property name="x"/></property>'
    '<property name="$c" type="int" constant="1" children="1"></property>'
    '<property name="$\u00fcber" fullname="$\u00fcber" type="string" size="5" encoding="base64">'
    '<![CDATA[aMOpbGxv]]></property>'
)

SEEDS = {}


def seed(name, data):
    SEEDS[name] = data


# Captured packets, one per seed and as the start of a session.
for f in ["std_init", "std_breakpoint_set", "std_run", "rt_step_over", "rt_context_get_small"]:
    seed(f"xdebug_{f}", header() + capture(f + ".dbgp"))

# With nothing mapped, init asks for the script's source as command 1; the
# init callback sends 2 to 4, the break callback 5 to 7.
session = (capture("std_init.dbgp") + capture("std_breakpoint_set.dbgp") + capture("std_run.dbgp")
           + response("stack_get", 5, STACK) + response("breakpoint_list", 6, BREAKPOINTS)
           + capture("rt_context_get_small.dbgp")
           + response("source", 1, f"<![CDATA[{b64('<?php' + chr(10) + 'echo 1;' + chr(10))}]]>",
                      encoding="base64")
           + response("stop", 8, status="stopping") + response("stop", 9, status="stopped"))
seed("session", header() + session)
seed("session_bytewise", header(chunks=(1, 1, 1, 1)) + session)
# 4 bytes: the init packet's length field and its NUL, then the rest.
seed("session_split_after_length", header(chunks=(4, 0, 0, 0)) + session)
seed("session_uneven_chunks", header(nested_messages=True, chunks=(37, 200, 3, 91)) + session)
seed("session_use_source", header(use_source=True, maps=2, chunks=(128, 64, 255, 16)) + session)

# Frames: dbgp://1 asks for source 1, the drive-letter and unmapped frames
# for 2 and 3 (file:///var/www/ is mapped by rows 1).
stack = (response("stack_get", 9, STACK)
         + response("source", 1, "<![CDATA[" + b64("<?php\\necho 'a\\\\b';\\r\\n\\t") + "]]>",
                    encoding="base64")
         + response("source", 2, "<![CDATA[<?php echo 2;\\n]]>")
         + response("source", 3, error(100, "can not open file")))
seed("stack_and_sources", header(maps=1) + stack)
seed("stack_local_setup", header(local_setup=True, maps=1, nested_messages=True) + stack)
seed("stack_bad_frames",
     header() + response("stack_get", 1, '<stack level="x" lineno="1" filename="file:///a.php"/>')
     + response("stack_get", 2, '<stack level="0" lineno="" filename="file:///a%2.php"/>')
     + response("stack_get", 3, '<stack level="0" lineno="99999999999" filename="file:///a%zz.php"/>')
     + response("stack_get", 4))

seed("breakpoint_list", header(maps=1) + response("breakpoint_list", 1, BREAKPOINTS)
     + response("breakpoint_list", 2))

HELLO = b64("h\u00e9llo")
seed("streams",
     header() + packet(f'<stream {NS} type="stdout" encoding="base64"><![CDATA[{HELLO}]]></stream>')
     + packet(f'<stream {NS} type="stderr">plain</stream>') + packet(f'<stream {NS} type="stdout"/>'))

seed("errors",
     header(nested_messages=True)
     + response("property_get", 1, error(300, "can not get property"))
     + response("context_get", 2, error(302, "invalid context", apperr=""), context="0")
     + response("eval", 3, error(206, "error evaluating code", apperr="x"))
     + response("breakpoint_list", 4, error(1, "parse error"))
     + response("status", 5, '<error code="5"/>')
     + response("run", 6, "<error/>"))

seed("context_nested", header() + response("context_get", 1, CONTEXT, context="1")
     + response("context_get", 2, nested_properties(40), context="zz")
     + response("property_get", 3, nested_properties(4)))

seed("eval", header(eval_first=True) + response("eval", 1, '<property type="int"><![CDATA[3]]></property>')
     + response("eval", 2, nested_properties(3)) + response("eval", 3))

# The first command is the synchronous property_get (id 1); a stack and a
# break arrive before its answer, and their callbacks ask for more.
seed("sync_property",
     header(sync=True, chunks=(64, 255, 32, 128))
     + response("stack_get", 7, STACK) + response("run", 8, status="break")
     + response("property_get", 1,
                '<property name="my key" fullname="$a[&quot;my key&quot;]" type="int"><![CDATA[5]]></property>')
     + response("property_get", 2, CONTEXT) + response("property_get", 3, error(300, "no such property"))
     + response("property_get", 4, CONTEXT))
seed("sync_property_nested", header(sync=True, nested_messages=True, maps=3, chunks=(16, 16, 16, 16))
     + response("property_get", 1, error(300, "first fails")) + response("run", 2, status="break")
     + response("stack_get", 3, STACK) + response("context_get", 6, CONTEXT, context="0")
     + response("property_get", 5, CONTEXT))

seed("bad_lengths",
     header() + b"abc\0<x/>\0" + response("status", 1, status="break")
     + b"99999\0" + response("status", 2, status="break"))
seed("length_short", header() + b"10\0<?xml version=\"1.0\"?><response/>\0" + capture("std_run.dbgp"))
seed("length_cut_before_nul", header(chunks=(3, 1, 0, 0)) + capture("std_run.dbgp") + capture("std_run.dbgp")[:40])

seed("other_packets",
     header() + packet(f'<notify {NS} name="error"><message>x</message></notify>')
     + packet("<unknown/>") + packet("not xml at all") + packet("")
     + response("feature_get", 1, "<![CDATA[1]]>", feature_name="max_depth", supported="1")
     + response("feature_set", 2, feature="max_depth", success="1")
     + response("breakpoint_update", 3) + response("breakpoint_remove", 4)
     + response("step_into", 5, status="starting"))

seed("notifications",
     header(maps=3)
     + packet(f'<notify {NS} name="breakpoint_resolved"><breakpoint type="line" resolved="resolved"'
              ' filename="file:///tmp/t.php" lineno="4" state="enabled" hit_count="0" hit_value="0"'
              ' id="312830001"></breakpoint></notify>')
     + packet(f'<notify {NS} name="error"><xdebug:message filename="file:///tmp/t.php" lineno="5"'
              ' type="Warning"><![CDATA[careful now]]></xdebug:message></notify>')
     + packet(f'<notify {NS} name="user"><xdebug:location filename="file:///tmp/t.php" lineno="7">'
              '</xdebug:location><property type="array" children="1" numchildren="2" page="0"'
              ' pagesize="32"><property name="k" type="int"><![CDATA[5]]></property>'
              '<property name="s" type="string" size="2" encoding="base64"><![CDATA[aGk=]]></property>'
              '</property></notify>')
     + packet(f'<notify {NS} name="error" encoding="base64"><xdebug:message lineno="x"/>'
              f'{b64("Notice: Undefined variable")}</notify>'))

seed("init_proxied",
     header(maps=3, remote_peer=True, nested_messages=True)
     + packet(f'<init {NS} fileuri="file:///var/www/index.php" language="PHP" appid="1"'
              ' idekey="vireo" proxied="10.0.0.7"></init>')
     + packet(f'<init {NS} language="PHP"></init>'))
seed("init_local_setup",
     header(local_setup=True)
     + packet(f'<init {NS} fileuri="file:///C:/www/index.php" language="PHP" idekey="k"></init>')
     + packet(f'<init {NS} fileuri="dbgp://5" language="PHP"></init>')
     + response("source", 1, "<![CDATA[]]>"))

OUT.mkdir(exist_ok=True)
for old in OUT.iterdir():
    old.unlink()
for name, data in SEEDS.items():
    (OUT / name).write_bytes(data)
print(f"{len(SEEDS)} seeds in {OUT}")
