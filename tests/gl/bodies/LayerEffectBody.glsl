// A small effect with a pre table and a layer pass, built the way PaneDrop is: one triangle
// per instance covers the frame; its fragments write where they stand in the framebuffer
// the main pass draws into (a 64th of it), and the main pass shows both layers at its own
// pixel.
vec4 fxPre( vec2 uv ) { return vec4( uv, 0.0, 1.0 ); }

#ifdef FX_LAYER
#ifdef FX_VERTEX
void fxLayerVertex()
{
	gl_Position = vec4( gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0 );
}
#else
void fxLayerFragment()
{
	fragColor = fxLayerMax > 0.5 ? vec4( fxFragCoord().y / 64.0 ) : vec4( fxFragCoord() / 64.0, 0.0, 1.0 );
}
#endif
#endif

// The vertex stage sees the whole body too, with its main left uncalled.
#ifndef FX_VERTEX
void main()
{
	fragColor = vec4( fxLayerColour().xy, fxLayerMaxValue(), 1.0 );
}
#endif
