// SYNTAX TEST "source.quib" "the 66 keywords, in any letter case, and words that are not keywords"

if
// <-- keyword.control.quib
elseif
// <------ keyword.control.quib
else
// <---- keyword.control.quib
endif
// <----- keyword.control.quib
while
// <----- keyword.control.quib
endwhile
// <-------- keyword.control.quib
repeat
// <------ keyword.control.quib
until
// <----- keyword.control.quib
loop
// <---- keyword.control.quib
endloop
// <------- keyword.control.quib
do
// <-- keyword.control.quib
enddo
// <----- keyword.control.quib
for
// <--- keyword.control.quib
endfor
// <------ keyword.control.quib
by
// <-- keyword.control.quib
case
// <---- keyword.control.quib
when
// <---- keyword.control.quib
otherwise
// <--------- keyword.control.quib
endcase
// <------- keyword.control.quib
goto
// <---- keyword.control.quib
break
// <----- keyword.control.quib
continue
// <-------- keyword.control.quib
return
// <------ keyword.control.quib
halt
// <---- keyword.control.quib
not
// <--- keyword.operator.word.quib
mod
// <--- keyword.operator.word.quib
shr
// <--- keyword.operator.word.quib
shl
// <--- keyword.operator.word.quib
in
// <-- keyword.operator.word.quib
and
// <--- keyword.operator.word.quib
or
// <-- keyword.operator.word.quib
abs
// <--- support.function.intrinsic.quib
asc
// <--- support.function.intrinsic.quib
chr
// <--- support.function.intrinsic.quib
iif
// <--- support.function.intrinsic.quib
max
// <--- support.function.intrinsic.quib
min
// <--- support.function.intrinsic.quib
str
// <--- support.function.intrinsic.quib
length
// <------ support.function.intrinsic.quib
sizeof
// <------ support.function.intrinsic.quib
color
// <----- support.function.intrinsic.quib
keyname
// <------- support.function.intrinsic.quib
chrset
// <------ support.function.intrinsic.quib
tabset
// <------ support.function.intrinsic.quib
cfgint
// <------ support.function.intrinsic.quib
cfgstr
// <------ support.function.intrinsic.quib
integer
// <------- storage.type.quib
string
// <------ storage.type.quib
register
// <-------- storage.type.quib
constant
// <-------- storage.type.quib
var
// <--- storage.type.quib
public
// <------ storage.modifier.quib
protected
// <--------- storage.modifier.quib
forward
// <------- storage.modifier.quib
proc
// <---- keyword.declaration.quib
end
// <--- keyword.declaration.quib
menu
// <---- keyword.declaration.quib
menubar
// <------- keyword.declaration.quib
keydef
// <------ keyword.declaration.quib
cmdmap
// <------ keyword.declaration.quib
datadef
// <------- keyword.declaration.quib
helpdef
// <------- keyword.declaration.quib
config
// <------ keyword.declaration.quib
endconfig
// <--------- keyword.declaration.quib
dll
// <--- keyword.declaration.quib
binary
// <------ keyword.declaration.quib

// Letter case does not matter.
ENDIF
// <----- keyword.control.quib
EndWhile
// <-------- keyword.control.quib
PROC
// <---- keyword.declaration.quib
Integer
// <------- storage.type.quib
AND
// <--- keyword.operator.word.quib
SizeOf
// <------ support.function.intrinsic.quib

// Words of single statements, names that contain keywords, and defined outside a condition.
to
// <-- - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
downto
// <------ - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
times
// <----- - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
defined
// <------- - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
pascal
// <------ - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
endif2
// <------ - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
iff
// <--- - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
procs
// <----- - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
_if
// <--- - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
Forwarded
// <--------- - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
on
// <-- - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
red
// <--- - keyword.control.quib keyword.operator.word.quib support.function.intrinsic.quib storage.type.quib storage.modifier.quib keyword.declaration.quib support.constant.color.quib keyword.other.quib
