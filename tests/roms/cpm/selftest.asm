; CP/M self-test for the Z80 core: block moves and searches, calls and
; recursion, arithmetic, BCD, flag results, index registers, and a CRC over
; the results and documented flags (bits 3 and 5 masked) of the ALU, rotate
; and 16-bit operations on a grid of operands. Prints PASS or FAIL nn.

bdos    equ     5

        org     100h

start:  ld      sp,(6)
        ld      de,banner
        call    print
        call    t_block
        call    t_calls
        call    t_mul
        call    t_bcd
        call    t_flags
        call    t_index
        call    t_exx
        call    t_crc
        ld      de,crcmsg
        call    print
        ld      a,(crc+1)
        call    phex
        ld      a,(crc)
        call    phex
        ld      de,crlf
        call    print
        ld      hl,(crc)
        ld      de,(expcrc)
        or      a
        sbc     hl,de
        ld      a,90h
        jp      nz,fail
        ld      de,passmsg
        call    print
        jp      0

print:  ld      c,9
        jp      bdos

fail:   push    af
        ld      de,failmsg
        call    print
        pop     af
        call    phex
        ld      de,crlf
        call    print
        jp      0

        include phex.inc

; --- block moves and searches --------------------------------------------
t_block:
        ld      hl,src
        ld      b,0
        ld      a,1
tb1:    ld      (hl),a
        add     a,7
        inc     hl
        djnz    tb1
        ld      hl,src
        ld      de,dst
        ld      bc,256
        ldir
        ld      a,b
        or      c
        ld      a,1
        jp      nz,fail
        ld      de,src+256
        or      a
        sbc     hl,de
        ld      a,2
        jp      nz,fail
        ld      hl,src
        ld      de,dst
        ld      bc,256
tb2:    ld      a,(de)
        cpi
        ld      a,3
        jp      nz,fail
        inc     de
        jp      pe,tb2
        ld      hl,src+254
        ld      de,src+255
        ld      bc,255
        lddr
        ld      a,(src+1)
        cp      1
        ld      a,4
        jp      nz,fail
        ld      a,(src+255)
        cp      (1+7*254) & 0FFh
        ld      a,5
        jp      nz,fail
        ld      a,(dst+100)
        ld      hl,dst
        ld      bc,256
        cpir
        ld      a,6
        jp      nz,fail
        ld      de,dst+101
        or      a
        sbc     hl,de
        ld      a,7
        jp      nz,fail
        ld      hl,155
        sbc     hl,bc
        ld      a,8
        jp      nz,fail
        ret

; --- calls: recursive Fibonacci -----------------------------------------
t_calls:
        ld      hl,20
        call    fib
        ld      de,6765
        or      a
        sbc     hl,de
        ld      a,10h
        jp      nz,fail
        ret

        include fib.inc

; --- shift-and-add multiply ----------------------------------------------
t_mul:  ld      de,1234
        ld      a,53
        ld      hl,0
        ld      b,8
tm1:    add     hl,hl
        rla
        jr      nc,tm2
        add     hl,de
tm2:    djnz    tm1
        ld      de,65402
        or      a
        sbc     hl,de
        ld      a,20h
        jp      nz,fail
        ret

; --- BCD arithmetic ------------------------------------------------------
t_bcd:  ld      a,67h
        add     a,56h
        daa
        ld      l,a
        ld      a,45h
        adc     a,34h
        daa
        ld      h,a
        ld      a,30h
        jp      c,fail
        ld      de,8023h
        or      a
        sbc     hl,de
        ld      a,31h
        jp      nz,fail
        ld      a,23h
        sub     56h
        daa
        ld      l,a
        ld      a,80h
        sbc     a,34h
        daa
        ld      h,a
        ld      a,32h
        jp      c,fail
        ld      de,4567h
        or      a
        sbc     hl,de
        ld      a,33h
        jp      nz,fail
        ret

; --- flag results --------------------------------------------------------
chkf:   ; C = expected flags (S Z H P/V N C); F to test is on the stack below the return
        pop     hl
        pop     de
        push    hl
        ld      a,e
        and     0D7h
        cp      c
        ret

t_flags:
        scf
        ld      a,7Fh
        inc     a
        push    af
        ld      c,95h
        call    chkf
        ld      a,40h
        jp      nz,fail
        or      a
        ld      a,80h
        dec     a
        push    af
        ld      c,16h
        call    chkf
        ld      a,41h
        jp      nz,fail
        xor     a
        sub     1
        push    af
        ld      c,93h
        call    chkf
        ld      a,42h
        jp      nz,fail
        ld      a,80h
        add     a,80h
        push    af
        ld      c,45h
        call    chkf
        ld      a,43h
        jp      nz,fail
        ld      a,0F0h
        and     0Fh
        push    af
        ld      c,54h
        call    chkf
        ld      a,44h
        jp      nz,fail
        ld      a,55h
        xor     0AAh
        push    af
        ld      c,84h
        call    chkf
        ld      a,45h
        jp      nz,fail
        ld      hl,7FFFh
        ld      de,0
        scf
        adc     hl,de
        push    af
        ld      c,94h
        call    chkf
        ld      a,46h
        jp      nz,fail
        ld      hl,0
        ld      de,1
        or      a
        sbc     hl,de
        push    af
        ld      c,93h
        call    chkf
        ld      a,47h
        jp      nz,fail
        ld      a,80h
        neg
        push    af
        ld      c,87h
        call    chkf
        ld      a,48h
        jp      nz,fail
        ret

; --- index registers -----------------------------------------------------
t_index:
        ld      ix,tbl
        ld      (ix+5),12h
        ld      a,(ix+5)
        cp      12h
        ld      a,50h
        jp      nz,fail
        set     7,(ix+5)
        bit     7,(ix+5)
        ld      a,51h
        jp      z,fail
        res     4,(ix+5)
        ld      a,(tbl+5)
        cp      82h
        ld      a,52h
        jp      nz,fail
        inc     (ix+5)
        ld      iy,tbl+10
        ld      a,(iy-5)
        cp      83h
        ld      a,53h
        jp      nz,fail
        rlc     (iy-5)
        ld      a,54h
        jp      nc,fail
        ld      b,(ix+5)
        ld      a,b
        cp      07h
        ld      a,55h
        jp      nz,fail
        ld      hl,1234h
        push    hl
        ld      ix,5678h
        ex      (sp),ix
        pop     hl
        ld      de,5678h
        or      a
        sbc     hl,de
        ld      a,56h
        jp      nz,fail
        ld      bc,1111h
        add     ix,bc
        push    ix
        pop     hl
        ld      de,2345h
        or      a
        sbc     hl,de
        ld      a,57h
        jp      nz,fail
        ret

; --- exchanges -----------------------------------------------------------
t_exx:  ld      bc,1111h
        exx
        ld      bc,2222h
        exx
        ld      hl,1111h
        or      a
        sbc     hl,bc
        ld      a,60h
        jp      nz,fail
        ld      a,33h
        ex      af,af'
        ld      a,44h
        ex      af,af'
        cp      33h
        ld      a,61h
        jp      nz,fail
        ret

; --- CRC over operation results -----------------------------------------
t_crc:  ld      hl,0FFFFh
        ld      (crc),hl
        ld      hl,optbl
tc_op:  ld      e,(hl)
        inc     hl
        ld      d,(hl)
        inc     hl
        ld      a,d
        or      e
        ret     z
        ld      (opaddr),de
        push    hl
        ld      hl,fvals
tc_f:   ld      a,(hl)
        cp      0AAh
        jr      z,tc_fend
        ld      (fval),a
        inc     hl
        push    hl
        ld      hl,vals
tc_a:   ld      a,(hl)
        cp      0AAh
        jr      z,tc_aend
        ld      (aval),a
        inc     hl
        push    hl
        ld      hl,vals
tc_b:   ld      a,(hl)
        cp      0AAh
        jr      z,tc_bend
        ld      (bval),a
        inc     hl
        push    hl
        call    runop
        pop     hl
        jr      tc_b
tc_bend:
        pop     hl
        jr      tc_a
tc_aend:
        pop     hl
        jr      tc_f
tc_fend:
        pop     hl
        jr      tc_op

runop:  xor     a
        ld      (extra),a
        ld      a,(fval)
        ld      l,a
        ld      a,(aval)
        ld      h,a
        push    hl
        ld      a,(bval)
        ld      b,a
        ld      hl,(opaddr)
        pop     af
        call    callhl
        push    af
        pop     hl
        ld      a,l
        and     0D7h
        ld      l,a
        push    hl
        ld      a,h
        call    crcbyte
        pop     hl
        ld      a,l
        call    crcbyte
        ld      a,(extra)
        jr      crcbyte

callhl: jp      (hl)

crcbyte:                        ; CRC-16 (polynomial 1021h) of A into (crc)
        ld      hl,(crc)
        xor     h
        ld      h,a
        ld      b,8
cb1:    add     hl,hl
        jr      nc,cb2
        ld      a,h
        xor     10h
        ld      h,a
        ld      a,l
        xor     21h
        ld      l,a
cb2:    djnz    cb1
        ld      (crc),hl
        ret

o_add:  add     a,b
        ret
o_adc:  adc     a,b
        ret
o_sub:  sub     b
        ret
o_sbc:  sbc     a,b
        ret
o_and:  and     b
        ret
o_xor:  xor     b
        ret
o_or:   or      b
        ret
o_cp:   cp      b
        ret
o_inc:  inc     a
        ret
o_dec:  dec     a
        ret
o_daa:  daa
        ret
o_cpl:  cpl
        ret
o_neg:  neg
        ret
o_scf:  scf
        ret
o_ccf:  ccf
        ret
o_rlca: rlca
        ret
o_rrca: rrca
        ret
o_rla:  rla
        ret
o_rra:  rra
        ret
o_rlc:  rlc     a
        ret
o_rrc:  rrc     a
        ret
o_rl:   rl      a
        ret
o_rr:   rr      a
        ret
o_sla:  sla     a
        ret
o_sra:  sra     a
        ret
o_sll:  db      0CBh,37h        ; SLL A
        ret
o_srl:  srl     a
        ret
o_rlcb: rlc     b
        ld      a,b
        ret
o_incm: ld      hl,tmp
        ld      (hl),b
        inc     (hl)
        ld      a,(hl)
        ret
o_decm: ld      hl,tmp
        ld      (hl),b
        dec     (hl)
        ld      a,(hl)
        ret
o_addx: ld      (tmp),a
        ld      a,b
        ld      (tmp+1),a
        ld      a,(tmp)
        ld      ix,tmp-2
        sub     (ix+3)
        ret
o_add16:
        ld      h,a
        ld      l,b
        ld      d,b
        ld      e,a
        add     hl,de
        jr      ret16
o_adc16:
        ld      h,a
        ld      l,b
        ld      d,b
        ld      e,a
        adc     hl,de
        jr      ret16
o_sbc16:
        ld      h,b
        ld      l,a
        ld      d,a
        ld      e,b
        sbc     hl,de
ret16:  ld      a,l
        ld      (extra),a
        ld      a,h
        ret
o_rld:  ld      hl,tmp
        ld      (hl),b
        rld
        ld      b,a
        ld      a,(hl)
        ld      (extra),a
        ld      a,b
        ret
o_rrd:  ld      hl,tmp
        ld      (hl),b
        rrd
        ld      b,a
        ld      a,(hl)
        ld      (extra),a
        ld      a,b
        ret
o_cpi:  ld      hl,tmp
        ld      (hl),b
        ld      bc,1
        cpi
        ret
o_ldi:  ld      hl,tmp
        ld      (hl),b
        ld      de,tmp+1
        ld      bc,2
        ldi
        ret

optbl:  dw      o_add,o_adc,o_sub,o_sbc,o_and,o_xor,o_or,o_cp
        dw      o_inc,o_dec,o_daa,o_cpl,o_neg,o_scf,o_ccf
        dw      o_rlca,o_rrca,o_rla,o_rra
        dw      o_rlc,o_rrc,o_rl,o_rr,o_sla,o_sra,o_sll,o_srl,o_rlcb
        dw      o_incm,o_decm,o_addx,o_add16,o_adc16,o_sbc16
        dw      o_rld,o_rrd,o_cpi,o_ldi
        dw      0

fvals:  db      00h,01h,12h,13h,0C4h,0AAh
vals:   db      00h,01h,0Fh,10h,3Ch,5Ah,7Fh,80h,81h,99h,9Ah,0FEh,0FFh,0AAh

; Expected CRC, checked against a reference Z80.
expcrc: dw      275Dh

banner: db      'Z80 self-test',13,10,'$'
crcmsg: db      'CRC $'
passmsg:
        db      'PASS',13,10,'$'
failmsg:
        db      'FAIL $'
crlf:   db      13,10,'$'

crc:    dw      0
opaddr: dw      0
fval:   db      0
aval:   db      0
bval:   db      0
extra:  db      0
tmp:    ds      4
tbl:    ds      16
src:    ds      256
dst:    ds      256
