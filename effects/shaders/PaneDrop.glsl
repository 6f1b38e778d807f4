// Panes of the input picture as glass. Until the panes exist, the picture passes
// through and the pane table stays empty.
vec4 fxPre( vec2 uv )
{
	return vec4( 0.0 );
}

void main()
{
	fragColor = safePM( srcPM( i_uv / maxUV ) );
}
