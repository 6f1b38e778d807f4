// Smooths the input's alpha over time: large changes pass at once, small ones close the
// fraction `amin` of the gap per frame. A pixel that nearly vanished keeps its old colour.
// Output 1 marks the texels that changed by `thr` or more since the last frame, for the
// motion history; they are compared as the pair stores them, in 8 bits.
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
uniform float thr;
layout( location = 1 ) out vec4 changedOut;

void main()
{
	vec4 cur = fxSaneTexel( textureLod( inputTexture, uv, 0.0 ) );  // the host's base level
	vec4 prv = texture( prevTex, uv );
	float w = clamp( amin + smoothstep( 0.1, 0.45, abs( cur.a - prv.a ) ), 0.0, 1.0 );
	// The pair keeps 8 bits: a move of less than half a step would round back to the old
	// alpha and hold it short of the input for good, so it moves at least one step.
	float gap = cur.a - prv.a;
	float a = warm > 0.5 ? prv.a + sign( gap ) * max( w * abs( gap ), min( abs( gap ), 1.0 / 255.0 ) )
	                     : cur.a;
	vec3 rgb = cur.a > 0.02 ? cur.rgb / cur.a
	         : prv.a > 0.001 ? prv.rgb / prv.a
	         : vec3( 0.0 );
	vec4 stored = unpackUnorm4x8( packUnorm4x8( vec4( clamp( rgb, 0.0, 1.0 ) * a, a ) ) );
	fragColor = stored;
	float change = max( abs( fxLuma( stored.rgb ) - fxLuma( prv.rgb ) ), abs( stored.a - prv.a ) * 0.8 );
	changedOut = vec4( change >= thr ? 1.0 : 0.0 );
}
